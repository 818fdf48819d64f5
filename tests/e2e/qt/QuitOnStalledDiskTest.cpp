// The studio quits while the levels of a log it showed are still read from a disk that stalls: the tab's close and the
// program's end wait for no read of that disk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "StudioChild.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "app/NavigationService.h"
#include "core/system/FinishingThreads.h"
#include "model/resources/Log.h"
#include "support/LoopDisk.h"
#include "support/MappedMemory.h"
#include "support/SineLogBytes.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "tabs/qt/log/QtLogTab.h"
#include "widgets/qt/tree/QtTreeWidget.h"

namespace {

namespace fs = std::filesystem;
using namespace studio_test;
using Clock = std::chrono::steady_clock;

// Where the child finds the projects and its settings (the test main gives every test program a settings folder of
// its own).
constexpr const char* kChildFolder = "OSTREL_QUIT_TEST_PROJECTS";
constexpr const char* kChildSettings = "OSTREL_QUIT_TEST_SETTINGS";
const std::vector<std::string> kRunPath{"projects", "road", "log", "run"};

// Whether a thread of this process waits for a read of a disk (its state "D").
bool aThreadWaitsForTheDisk() {
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream stat(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t name = text.rfind(')');
        if (name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'D') {
            return true;
        }
    }
    return false;
}

// In the child: the studio opens the log "run" from the explorer; its pages are taken back as its levels begin, and the
// test stalls the disk; once the build waits for it, the user removes the project and closes the window; the program
// ends as its main ends it.
[[noreturn]] void runChild(const fs::path& road) {
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        const auto logTab = [&] {
            return dynamic_cast<QtLogTab*>(builder.getNavigationService().getTabCache().get(kRunPath).get());
        };
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        QLabel* row = showRow(explorer, {"root", "projects", "road", "log", "run"});
        ASSERT_NE(row, nullptr) << "the log's row did not show";
        click(row);
        // The tab is there as soon as its build has begun: the log's pages are taken back at once.
        const auto until = Clock::now() + std::chrono::milliseconds(kDrivingTimeoutMs);
        while (logTab() == nullptr && Clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        ASSERT_NE(logTab(), nullptr) << "the log's tab did not open";
        QtLogTab& tab = *logTab();
        auto* log = dynamic_cast<Log*>(tab.resource->resource.get());
        ASSERT_TRUE(log != nullptr && log->mappedFile) << "the log was not read in place: nothing here tests it";
        const std::shared_ptr<const LeasedMapping> file = log->mappedFile;
        ostrel_test::takeBackPages(file->data(), file->size(), road / "log" / "run.oslog", 0);
        say("taken");
        ASSERT_TRUE(hear("stalled")) << "the test did not stall the disk";
        ASSERT_FALSE(tab.isReady()) << "the levels were built before the pages were taken back: nothing here tests it";
        // The build waits for the disk: no page comes in for a second, and a thread of it waits in a read.
        const auto resident = [&] { return ostrel_test::residentBytes(file->data(), file->size()); };
        std::int64_t last = resident();
        auto since = Clock::now();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (const std::int64_t now = resident(); now != last) {
                    last = now;
                    since = Clock::now();
                }
                return Clock::now() - since > std::chrono::seconds(1) && aThreadWaitsForTheDisk();
            },
            kDrivingTimeoutMs))
            << "the build does not wait for the disk";
        ASSERT_FALSE(tab.isReady()) << "the levels were built from a disk that stalls";
        std::weak_ptr<TabBase> closing = builder.getNavigationService().getTabCache().get(kRunPath);
        say("closing");
        chooseFromRowMenu(explorer, {"root", "projects", "road"}, "Remove");
        ASSERT_TRUE(QTest::qWaitFor([&] { return closing.expired(); }, kDrivingTimeoutMs)) << "the tab did not go";
        say("quitting");
    });
    endStudio(testing::Test::HasFailure() ? 1 : code);
}

// The log of 8 signals is opened in the studio and its pages are taken back as its levels begin: the build reads them
// again from a disk that stalls (a page's read waits an hour). The user removes the project and closes the window: the
// program ends within seconds, the build's workers still waiting for the disk. Before, the close waited until the
// worker's next look at the stop, tens of reads away, and the end for every thread still reading.
TEST(QuitOnStalledDisk, TheStudioEndsWithinSecondsWhileItsLogsLevelsWaitForTheDisk) {
    if (const char* projects = std::getenv(kChildFolder)) {
        setenv("XDG_CONFIG_HOME", std::getenv(kChildSettings), 1);
        runChild(fs::path(projects) / "road");
    }
    ostrel_test::LoopDisk disk{std::uint64_t{256} << 20};
    if (!disk.whyNot().empty()) {
        GTEST_SKIP() << disk.whyNot();
    }
    const fs::path road = disk.folder() / "road";
    ostrel_test::writeFile(road / "circuit" / "circuit.yml", "is_main: true\nwidgets:\n  []\n");
    // Some 100 MB: on its workers, a second or so of the build's work with every page in memory.
    ostrel_test::writeFile(road / "log" / "run.oslog", ostrel_test::sineLogBytes(8, 1500000));
    ostrel_test::dropCachedPages(road / "log" / "run.oslog");
    ostrel_test::TempDir configHome;
    ostrel_test::writeFile(ostrel_test::studioSettingsFile(configHome.path()), ostrel_test::studioSettings({road}));
    // The test's own process is held, and so the child it starts: it reads nothing of the disk itself.
    std::string whyNot;
    if (!disk.slowReads(0, whyNot)) {
        GTEST_SKIP() << whyNot;
    }

    StudioChild child({std::string(kChildFolder) + "=" + disk.folder().string(),
                       std::string(kChildSettings) + "=" + configHome.path().string()});
    ASSERT_TRUE(child.spawned());
    const std::chrono::milliseconds bound(120000);
    ASSERT_TRUE(child.waitFor("taken", bound)) << child.said();
    ASSERT_TRUE(disk.stallReads(true, whyNot)) << whyNot;
    child.tell("stalled");
    ASSERT_TRUE(child.waitFor("closing", bound)) << child.said();
    const auto closing = Clock::now();
    const bool quit = child.waitFor("quitting", std::chrono::milliseconds(30000));
    const auto quitting = Clock::now();
    const bool exited = child.exitedWithin(std::chrono::milliseconds(30000));
    const auto ended = Clock::now();
    // What the workers still wait for goes as fast as the disk goes, whatever came of the above.
    disk.stallReads(false, whyNot);
    disk.slowReads(0, whyNot);
    const std::optional<int> status = child.endWithin(std::chrono::milliseconds(30000));
    const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    ASSERT_TRUE(quit) << "the tab's close waited for the disk: " << child.said();
    ASSERT_TRUE(exited) << "the studio did not end within 30 s of its quit: " << child.said();
    ASSERT_TRUE(status.has_value()) << "the studio was not let go once the disk answered: " << child.said();
    EXPECT_EQ(*status, 0) << child.said();
    // Half a second for the threads still reading, and the window's own close: about a second here.
    EXPECT_LT(ms(ended - closing), 5000) << "from the close of the tab to the end of the program";
    std::cout << "the close took " << ms(quitting - closing) << " ms, the quit after it " << ms(ended - quitting)
              << " ms" << std::endl;
}

} // namespace
