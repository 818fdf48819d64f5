#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/ControlBarController.h"
#include "device/DeviceBench.h"
#include "model/files/log/OslogFormat.h"
#include "support/AppCoreHarness.h"
#include "support/ManualAssetManager.h"
#include "support/PipeBound.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "support/TempDir.h"

// Run on the control bar with a log setup whose log file's name holds something a recording must not write into: a
// link to a file outside the project (a received project can hold one), a link to nowhere, a pipe. The unit is not
// started, nothing outside changes, and the user is told what is in the way.

namespace {

namespace fs = std::filesystem;
using ostrel_test::DeviceBench;
using ostrel_test::waitFor;

class LogFileInTheWayTest : public testing::Test {
protected:
    LogFileInTheWayTest() {
        ostrel_test::writeFile(outside / "notes.txt", "26 bytes of outside text.\n");
        controlBar.setMessageBuilder(&messages);
        controlBar.setCurrentDevice(ostrel_test::UnitStack::kSerial);
        // The hand-driven timer would wait for no thread: the look at the project's folder answers as it is asked.
        bench.projects.runLooksInline();
    }

    // The unit holds the project's image, ready to run and log its log setup "run".
    void readyToLog(bool overwrite) {
        ASSERT_TRUE(bench.bootAndLoad());
        bench.saveLogSetup("run", {{"Ramp", "1"}});
        DeviceConfiguration& configuration = bench.configuration();
        configuration.logSetupName = "run";
        configuration.logEnabled = true;
        configuration.logOverwrite = overwrite;
        fs::create_directories(bench.folder / "log");
    }

    int unitState() {
        bench.sync([] {});
        return bench.controller().getDeviceState().state;
    }

    std::vector<ostrel_test::ShownMessage> errors() const { return messages.messagesOf(MessageKind::Error); }

    DeviceBench bench{ostrel::platform::SimulatedImageUnit::Clock::RealTime};
    ostrel_test::TempDir elsewhere;
    fs::path outside = elsewhere / "outside";
    ostrel_test::ManualAssetManager assets;
    ostrel_test::ScriptedAccessoryBuilder messages;
    ostrel_test::RecordingBackgroundService background;
    ControlBarController controlBar{assets, bench.service, bench.devices, background};
};

} // namespace

TEST_F(LogFileInTheWayTest, ARunWhoseLogWouldGoThroughALinkOrIntoAPipeIsRefusedAndSaysWhatIsInTheWay) {
    const struct {
        const char* what;
        bool overwrite;
        std::function<void(const fs::path& at, const fs::path& outside)> plant;
        std::string reason; // after the file's path
    } cases[] = {
        {"a link to an outside file, with overwrite on", true,
         [](const fs::path& at, const fs::path& o) { fs::create_symlink(o / "notes.txt", at); }, " is a link to "},
        {"a link to nowhere, with overwrite off", false,
         [](const fs::path& at, const fs::path& o) { fs::create_symlink(o / "made.oslog", at); }, " is a link to "},
        {"a pipe, with overwrite on", true,
         [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, " is not a plain file"},
        {"a hard link to an outside file, with overwrite on", true,
         [](const fs::path& at, const fs::path& o) { fs::create_hard_link(o / "notes.txt", at); }, " is a hard link"},
    };
    ASSERT_NO_FATAL_FAILURE(readyToLog(true));
    const fs::path file = bench.folder / "log" / "run.oslog";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case from a ready unit, whatever the one before left.
        if (unitState() == 4) {
            bench.sync([&] { bench.controller().stopRun(); });
        }
        bench.application().stopLogging();
        messages.messages.clear();
        fs::remove(file);
        bench.configuration().logOverwrite = c.overwrite;
        c.plant(file, outside);
        const auto outsideBefore = ostrel_test::entriesBelow(outside);
        const auto logsBefore = ostrel_test::entriesBelow(bench.folder / "log");

        // Run, as the user presses it.
        EXPECT_TRUE(ostrel_test::returnsWithoutWaitingOn(file, [&] { controlBar.clickPlayCallback(); }))
            << "the press waited on the pipe";

        EXPECT_EQ(unitState(), 2) << "not started";
        EXPECT_EQ(controlBar.getBarState().state, 2) << "the bar shows at once that nothing runs";
        EXPECT_FALSE(bench.application().isLogging());
        EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore) << "written outside the project";
        EXPECT_EQ(ostrel_test::entriesBelow(bench.folder / "log"), logsBefore);
        if (errors().size() != 1u) {
            ADD_FAILURE() << errors().size() << " messages";
            continue;
        }
        EXPECT_EQ(errors()[0].title, ControlBarController::kLogInTheWayTitle);
        const std::string start = "The unit device1 was not started: " + file.string() + c.reason;
        EXPECT_EQ(errors()[0].text.substr(0, start.size()), start) << errors()[0].text;
        EXPECT_NE(errors()[0].text.find("Take it out of the project's \"log\" folder"), std::string::npos)
            << errors()[0].text;
        if (c.reason == " is a link to ") {
            EXPECT_NE(errors()[0].text.find(fs::read_symlink(file).string()), std::string::npos) << errors()[0].text;
        }
    }

    // Taken away, the run goes, with its log in the project.
    fs::remove(file);
    messages.messages.clear();
    controlBar.clickPlayCallback();
    ASSERT_TRUE(waitFor([&] { return unitState() == 4; }));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(bench.application().isLogging());
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_FALSE(fs::is_symlink(file));
}

// A "log" folder that is itself a link (to another disk, say) is the user's choice: the recording goes there.
TEST_F(LogFileInTheWayTest, ALogFolderThatIsALinkIsFollowedAndTheRecordingGoesIntoIt) {
    ASSERT_NO_FATAL_FAILURE(readyToLog(true));
    const fs::path otherDisk = elsewhere / "logs";
    fs::create_directories(otherDisk);
    fs::remove(bench.folder / "log");
    fs::create_directory_symlink(otherDisk, bench.folder / "log");

    controlBar.clickPlayCallback();
    ASSERT_TRUE(waitFor([&] { return unitState() == 4; }));
    EXPECT_TRUE(messages.messages.empty());
    ASSERT_TRUE(bench.application().isLogging());
    // Records come in; the recording is closed once the unit has stopped.
    ASSERT_TRUE(waitFor([&] { return bench.application().getSignalValue("Ramp") != 0.0; }));
    controlBar.clickStopCallback();
    ASSERT_TRUE(waitFor([&] { return unitState() == 2; }));
    bench.application().stopLogging();

    EXPECT_TRUE(fs::is_symlink(bench.folder / "log"));
    const std::string recorded = ostrel_test::readFile(otherDisk / "run.oslog");
    const std::string header = std::string("\x01\0\0\0\0\0\0\0Ramp\0", 13);
    ASSERT_GT(recorded.size(), header.size());
    EXPECT_EQ(recorded.substr(0, header.size()), header);
    EXPECT_EQ((recorded.size() - header.size()) % ostrel::oslog::recordSize(1), 0u);
}
