// A file the reader refuses tells the user why, with the line and column of the fault: in the error tab that takes
// its place when it is read at once, and in the message when it is read in the background. A signal log whose header
// does not fit its records is refused alike; one cut at its end opens with a note that says so.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/loading/BackgroundResourceLoader.h"
#include "core/LoadProgress.h"
#include "model/files/log/OslogFormat.h"
#include "model/resources/Log.h"
#include "support/AppCoreHarness.h"
#include "support/LogCapture.h"

namespace {

using Segments = std::vector<std::string>;
using Loader = BackgroundResourceLoader;

constexpr std::chrono::seconds REFUSAL_WAIT_LIMIT(60);

struct DamagedFile {
    std::string kind;
    std::string name;
    std::string bytes;
    std::string reason; // as the reader gives it: "line L, column C: what is wrong"
};

// A circuit whose fault comes after more bytes than are read at once.
std::string largeDamagedCircuit() {
    std::string bytes = "# " + std::string(static_cast<std::size_t>(Loader::kBackgroundLoadBytes), 'c') + "\n";
    return bytes + "items:\n  R1: [unclosed\n";
}

class FileRefusalShownTest : public testing::Test {
protected:
    void SetUp() override {
        for (const DamagedFile& file : files) {
            core.writeProject("demo", {{file.kind + "/" + file.name + ".yml", file.bytes}});
        }
        ASSERT_TRUE(core.openProject("demo"));
    }

    const std::vector<DamagedFile> files{
        {"circuit", "broken", "items: [unclosed\n", "line 2, column 1: end of sequence flow not found"},
        {"configuration", "broken", "a: 1\n b: 2\n", "line 2, column 3: illegal map value"},
        {"circuit", "huge", largeDamagedCircuit(), "line 4, column 1: end of sequence flow not found"},
    };
    ostrel_test::AppCoreHarness core;
};

} // namespace

TEST_F(FileRefusalShownTest, ASmallDamagedFileOpensTheErrorTabWithTheReason) {
    for (std::size_t i = 0; i < 2; ++i) {
        const DamagedFile& file = files[i];
        SCOPED_TRACE(file.kind);
        const Segments path{"projects", "demo", file.kind, file.name};
        ostrel_test::LogCapture log(ostrel::INFO);
        core.navigation.navigateToPath(path);
        ASSERT_FALSE(core.factories.resourceTabs.empty());
        const ostrel_test::FakeResourceTab* tab = core.factories.resourceTabs.back();
        EXPECT_EQ(tab->kind, "error");
        ASSERT_NE(tab->resource, nullptr);
        EXPECT_EQ(tab->resource->resource, nullptr);
        EXPECT_EQ(tab->resource->refusal, file.reason);
        const std::string file_path = (core.dir / "demo" / file.kind / (file.name + ".yml")).string();
        EXPECT_TRUE(log.contains("The file " + file_path + " was not read: " + file.reason + "\n")) << log.text();
    }
}

TEST_F(FileRefusalShownTest, ALargeDamagedFileReadInTheBackgroundNamesTheReasonInTheMessage) {
    const Segments path{"projects", "demo", "circuit", "huge"};
    core.navigation.navigateToPath(path);
    ASSERT_FALSE(core.factories.loadingPages.empty());
    const std::shared_ptr<const LoadProgress> progress = core.factories.loadingPages.back()->progress;
    EXPECT_TRUE(progress->waitUntilFinished(REFUSAL_WAIT_LIMIT));
    core.assets.advance(Loader::kPollMilliseconds);
    ASSERT_EQ(core.accessories.messages.size(), 1u);
    EXPECT_EQ(core.accessories.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(core.accessories.messages[0].text,
              "Cannot open \"huge\" of the project \"demo\": its file is damaged or is not a circuit file (" +
                  files[2].reason + ").");
    ASSERT_FALSE(core.factories.resourceTabs.empty());
    EXPECT_EQ(core.factories.resourceTabs.back()->kind, "error");
    EXPECT_EQ(core.factories.resourceTabs.back()->resource->refusal, files[2].reason);
}

namespace {

// A log of the signals a, b and c, with `count` records of 3 values, whose header declares `declared` signals.
std::string logBytes(std::uint64_t declared, std::size_t count, std::size_t valuesPerRecord = 3) {
    std::vector<char> bytes = ostrel::oslog::encodeHeader({"a", "b", "c"});
    bytes[0] = static_cast<char>(declared);
    std::vector<double> values(valuesPerRecord);
    for (std::size_t r = 0; r < count; ++r) {
        for (std::size_t k = 0; k < valuesPerRecord; ++k) {
            values[k] = static_cast<double>(r % 7) - static_cast<double>(k) * 3.5;
        }
        ostrel::oslog::appendRecord(bytes, 1e-3 * static_cast<double>(r), values);
    }
    return std::string(bytes.begin(), bytes.end());
}

// Records of this many bytes make a log that is read in the background.
std::size_t largeCount(std::size_t recordBytes) {
    return static_cast<std::size_t>(Loader::kBackgroundLoadBytes) / recordBytes + 1000;
}

class LogRefusalShownTest : public testing::Test {
protected:
    void SetUp() override {
        const std::size_t large = largeCount(32);
        std::string cut = logBytes(3, large);
        cut.resize(cut.size() - 20);
        core.writeProject("demo", {{"log/cutheader.oslog", logBytes(4, 20)},
                                   // Names one signal more than it declares: found once its records are read.
                                   {"log/huge.oslog", logBytes(2, large)},
                                   {"log/cut.oslog", cut}});
        ASSERT_TRUE(core.openProject("demo"));
    }

    // Opens a log read in the background and lets the loader hand over what it read.
    void openInTheBackground(const std::string& name) {
        core.navigation.navigateToPath({"projects", "demo", "log", name});
        ASSERT_FALSE(core.factories.loadingPages.empty()) << name << " was not read in the background";
        const std::shared_ptr<const LoadProgress> progress = core.factories.loadingPages.back()->progress;
        ASSERT_TRUE(progress->waitUntilFinished(REFUSAL_WAIT_LIMIT));
        core.assets.advance(Loader::kPollMilliseconds);
    }

    ostrel_test::AppCoreHarness core;
};

} // namespace

TEST_F(LogRefusalShownTest, ALogWithACutHeaderOpensTheErrorTabWithTheReason) {
    ostrel_test::LogCapture log(ostrel::INFO);
    core.navigation.navigateToPath({"projects", "demo", "log", "cutheader"});
    ASSERT_FALSE(core.factories.resourceTabs.empty());
    const ostrel_test::FakeResourceTab* tab = core.factories.resourceTabs.back();
    EXPECT_EQ(tab->kind, "error");
    ASSERT_NE(tab->resource, nullptr);
    EXPECT_EQ(tab->resource->resource, nullptr);
    const std::string reason = "its header declares 4 signals but names only 3";
    EXPECT_EQ(tab->resource->refusal, reason);
    const std::string file = (core.dir / "demo" / "log" / "cutheader.oslog").string();
    EXPECT_TRUE(log.contains("The file " + file + " was not read: " + reason + "\n")) << log.text();
}

TEST_F(LogRefusalShownTest, ALargeLogWhoseHeaderDoesNotFitItsRecordsNamesTheReasonInTheMessage) {
    ASSERT_NO_FATAL_FAILURE(openInTheBackground("huge"));
    const std::string reason = "its header declares 2 signals but names more: \"c\" follows the last of them";
    ASSERT_EQ(core.accessories.messages.size(), 1u);
    EXPECT_EQ(core.accessories.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(core.accessories.messages[0].text,
              "Cannot open \"huge\" of the project \"demo\": its file is damaged or is not a log file (" + reason +
                  ").");
    ASSERT_FALSE(core.factories.resourceTabs.empty());
    EXPECT_EQ(core.factories.resourceTabs.back()->kind, "error");
    EXPECT_EQ(core.factories.resourceTabs.back()->resource->refusal, reason);
}

TEST_F(LogRefusalShownTest, ALargeLogCutAtItsEndOpensInTheBackgroundWithItsNote) {
    ASSERT_NO_FATAL_FAILURE(openInTheBackground("cut"));
    EXPECT_TRUE(core.accessories.messages.empty());
    ASSERT_FALSE(core.factories.resourceTabs.empty());
    const ostrel_test::FakeResourceTab* tab = core.factories.resourceTabs.back();
    EXPECT_EQ(tab->kind, "log");
    const auto* log = tab->resource != nullptr ? dynamic_cast<const Log*>(tab->resource->resource.get()) : nullptr;
    ASSERT_NE(log, nullptr);
    const std::size_t whole = largeCount(32) - 1;
    EXPECT_EQ(log->signals[2].values.size(), whole);
    EXPECT_EQ(log->signals[0].values.size(), whole);
    EXPECT_EQ(log->cutNote, "This log was cut short: its file ends part-way through record " +
                                std::to_string(whole + 1) + ". It shows the " + std::to_string(whole) +
                                " whole records before it.");
}
