/*
 * Checks what the user is told when logging is switched on but the log cannot start. Each case
 * takes a fresh bench with a working log setup, spoils one thing, loads the log configuration and
 * compares the recording state, the Logging switch and the warnings shown. A setup that cannot be
 * used turns the switch off, while a log file that cannot be written leaves it on.
 */
#include <gtest/gtest.h>

#include "DeviceBench.h"
#include "support/ScriptedAccessoryBuilder.h"

#include <filesystem>
#include <functional>
#include <string>

using ostrel_test::DeviceBench;

// Logging the user switched on that cannot start leaves recording off, and the user hears why: the run goes on
// without a log, and the Logging switch shows what is true.
TEST(NoLogTold, ALogThatCannotStartIsToldWithItsReasonAndOneThatStartsSaysNothing) {
    const struct {
        const char* name;
        std::function<void(DeviceBench&)> spoil;
        std::string why;            // the end of the message; empty: the log starts
        bool stillOn;               // the Logging switch afterwards
        std::string folderWhy = {}; // how the message ends, for a log folder's place that holds no folder
    } cases[] = {
        {"a log that starts", [](DeviceBench&) {}, "", true},
        {"a log setup deleted behind the studio's back",
         [](DeviceBench& bench) { std::filesystem::remove(bench.folder / "logsetup" / "run.yml"); },
         "its log setup \"run\" could not be read, so logging was switched off.", false},
        {"a log setup of signals the build lacks",
         [](DeviceBench& bench) {
             // Saved under the same name, this replaces the setup that logs Ramp, so the setup can
             // be read but names no signal of the build.
             bench.saveLogSetup("run", {{"Missing", "1"}});
         },
         "its log setup \"run\" logs no signal of the project's last build, so logging was switched off.", false},
        {"a file where the log folder goes",
         [](DeviceBench& bench) {
             std::filesystem::remove_all(bench.folder / "log");
             ostrel_test::writeFile(bench.folder / "log", "not a folder");
         },
         "the log file ", true, " is a file, not a folder)."},
        {"a link to nowhere where the log folder goes",
         [](DeviceBench& bench) {
             // Whatever stands at the log folder's path has to go first, as a link cannot be
             // created over an existing entry.
             std::filesystem::remove_all(bench.folder / "log");
             std::filesystem::create_symlink(bench.folder / "gone", bench.folder / "log");
         },
         "the log file ", true, ", which leads nowhere)."},
        {"a link round in a loop where the log folder goes",
         [](DeviceBench& bench) {
             std::filesystem::remove_all(bench.folder / "log");
             // The link points at itself, so following it never reaches a folder.
             std::filesystem::create_symlink(bench.folder / "log", bench.folder / "log");
         },
         "the log file ", true, " is a link that leads round in a loop)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceBench bench;
        ostrel_test::ScriptedAccessoryBuilder messages;
        bench.service.setMessageBuilder(&messages);
        bench.saveLogSetup("run", {{"Ramp", "1"}});
        bench.configuration().logSetupName = "run";
        bench.configuration().logEnabled = true;
        // Spoiling comes after the good setup is saved and chosen, so the one change is all that
        // sets a case apart from the log that starts.
        c.spoil(bench);

        bench.service.loadLogConfiguration(ostrel_test::UnitStack::kSerial);
        EXPECT_EQ(bench.application().isLogging(), c.why.empty());
        EXPECT_EQ(bench.configuration().logEnabled, c.stillOn);
        const auto told = messages.messagesOf(MessageKind::Warning);
        if (c.why.empty()) {
            EXPECT_TRUE(messages.messages.empty());
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].title, DeviceConfigService::kNoLogTitle);
        // For the setup cases this start runs to the end of the reason. For the log file cases it
        // stops before the path, which depends on the bench's folder, so the rest is checked in
        // pieces below.
        const std::string start = "The unit device1 records no log in this run: " + c.why;
        EXPECT_EQ(told[0].text.substr(0, start.size()), start) << told[0].text;
        if (c.why == "the log file ") {
            EXPECT_NE(told[0].text.find((bench.folder / "log" / "run.oslog").string() + " could not be written"),
                      std::string::npos)
                << told[0].text;
            // The warning says what stands where the log folder goes.
            EXPECT_NE(told[0].text.find(" (its folder " + (bench.folder / "log").string() + " is "), std::string::npos)
                << told[0].text;
            // The size is compared first because the subtraction is unsigned: a text shorter than
            // the ending would wrap round to a huge position and make compare throw.
            EXPECT_TRUE(
                told[0].text.size() > c.folderWhy.size() &&
                told[0].text.compare(told[0].text.size() - c.folderWhy.size(), c.folderWhy.size(), c.folderWhy) == 0)
                << told[0].text;
        }
        bench.application().stopLogging();
    }
}
