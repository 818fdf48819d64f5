// A file the reader refuses tells the user why, with the line and column of the fault: in the error tab that takes
// its place when it is read at once, and in the message when it is read in the background.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/BackgroundResourceLoader.h"
#include "core/LoadProgress.h"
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
