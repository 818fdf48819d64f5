// A log tab closed while its waves are read back from a slow disk, or while its levels are built from it, in the
// studio's own window: the window never waits for the disk, and another log read from the same disk goes on being
// drawn meanwhile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "StudioOnBus.h"
#include "app/NavigationService.h"
#include "core/files/ReadableFile.h"
#include "core/system/FinishingThreads.h"
#include "e2e/qt/StudioDriving.h"
#include "model/files/log/OslogFormat.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Log.h"
#include "model/resources/ResourceDTO.h"
#include "support/LoopDisk.h"
#include "support/MappedMemory.h"
#include "support/NullAccessoryBuilder.h"
#include "support/SineLogBytes.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "support/qt/WindowTicks.h"
#include "tabs/qt/log/QtLogTab.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/tree/QtTreeWidget.h"

namespace {

namespace fs = std::filesystem;
using namespace studio_test;
using namespace std::chrono_literals;

constexpr int kWaitMs = 30000;

// A log of two signals, a and b, `records` records long.
std::string logBytes(std::size_t records) {
    std::vector<char> bytes = ostrel::oslog::encodeHeader({"a", "b"});
    for (std::size_t r = 0; r < records; ++r) {
        const double x = static_cast<double>(r);
        ostrel::oslog::appendRecord(bytes, 1e-3 * x, {std::sin(0.01 * x), std::cos(0.02 * x)});
    }
    return std::string(bytes.begin(), bytes.end());
}

// The system takes the pages of [offset, offset + length) of the mapped file back for other work, as another program's
// large read does: the next look at each reads it again from the disk, a page a read.
void takeBack(const LeasedMapping& mapping, const fs::path& file, std::size_t offset, std::size_t length) {
    ostrel_test::takeBackPages(mapping.data() + offset, length, file, offset);
}

// The project "road" on a disk of the test's own, its log "run" open in the studio, and a second log of the same disk
// shown in a log tab of its own window beside it.
class LogTabOnSlowDiskTest : public StudioOnBusTest {
protected:
    // The studio before its disk.
    ~LogTabOnSlowDiskTest() override { builder.reset(); }

    fs::path road() const { return disk.folder() / "road"; }

    QtLogTab* cachedLogTab() {
        return dynamic_cast<QtLogTab*>(builder->getNavigationService().getTabCache().get(runPath).get());
    }

    const std::vector<std::string> runPath{"projects", "road", "log", "run"};
    // Room for a log of some 100 MB.
    ostrel_test::LoopDisk disk{std::uint64_t{256} << 20};
};

// The studio's log is being read back from a disk held to 50 reads a second, hundreds of reads still to come, when
// the user removes its project with the explorer's menu: its tab goes, and the window goes on at once. The other log,
// read back from the same disk a few pages at a time meanwhile, is drawn as it was within seconds, never after the
// closed log's reads.
TEST_F(LogTabOnSlowDiskTest, ClosingATabWhoseWavesAreReadFromTheDiskWaitsForNoRead) {
    if (!disk.whyNot().empty()) {
        GTEST_SKIP() << disk.whyNot();
    }
    fs::create_directories(road() / "circuit");
    ostrel_test::writeFile(road() / "circuit" / "circuit.yml", "is_main: true\nwidgets:\n  []\n");
    ostrel_test::writeFile(road() / "log" / "run.oslog", logBytes(200000));
    const fs::path otherFile = disk.folder() / "other.oslog";
    // Some twenty pages.
    ostrel_test::writeFile(otherFile, logBytes(3400));
    ostrel_test::writeFile(configFile(), ostrel_test::studioSettings({road()}));
    start();
    QMainWindow& studio = window();
    fitToScreen(studio, QSize(1200, 700));
    studio.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&studio));

    // The log opened from the explorer, as the user opens it.
    QtTreeWidget& explorer = toolkit->getExplorerTree();
    QLabel* row = showRow(explorer, {"root", "projects", "road", "log", "run"});
    ASSERT_NE(row, nullptr) << "the log's row did not show";
    click(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cachedLogTab() != nullptr && cachedLogTab()->isReady(); }, kWaitMs));
    std::weak_ptr<TabBase> closing = builder->getNavigationService().getTabCache().get(runPath);
    QtLogTab& run = *cachedLogTab();
    auto* runLog = dynamic_cast<Log*>(run.resource->resource.get());
    ASSERT_TRUE(runLog != nullptr && runLog->mappedFile) << "the log was not read in place: nothing here tests it";
    const std::shared_ptr<const LeasedMapping> runFile = runLog->mappedFile;

    // The other log, in a log tab of its own window.
    DocumentRead read = StudioLogParser().readOpened(ReadableFile(otherFile.string()), nullptr);
    std::unique_ptr<Resource> document = read.take();
    std::shared_ptr<Log> otherLog(dynamic_cast<Log*>(document.release()));
    ASSERT_TRUE(otherLog && otherLog->mappedFile) << read.reason();
    ostrel_test::NullAccessoryBuilder accessories;
    QtLogTab other(nullptr, &ostrel_test::lightTheme(), std::make_unique<ResourceDTO>(otherLog), &accessories);
    auto* otherWidget = static_cast<QWidget*>(other.getShowable());
    otherWidget->resize(900, 500);
    otherWidget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(otherWidget));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.isReady(); }, kWaitMs));
    QWidget* otherLane = other.viewer->waveLanes.front()->view->viewport();
    QWidget* runLane = run.viewer->waveLanes.front()->view->viewport();
    const auto settled = [](QtLogTab& tab) { return !tab.viewer->readingPages(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(other) && settled(run); }, kWaitMs));
    QApplication::processEvents();
    const QImage otherBefore = otherLane->grab().toImage();
    const int runWidth = runLane->width();

    // Both narrower, their waves made from pages in memory; then the system takes the pages back.
    const QSize full = studio.size();
    studio.resize(full.width() - 200, full.height());
    otherWidget->resize(700, 500);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return otherLane->width() < otherBefore.width() && runLane->width() < runWidth && settled(other) &&
                   settled(run);
        },
        kWaitMs));
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(takeBack(*runFile, road() / "log" / "run.oslog", 0, runFile->size()));
    ASSERT_NO_FATAL_FAILURE(takeBack(*otherLog->mappedFile, otherFile, 0, otherLog->mappedFile->size()));
    std::string whyNot;
    if (!disk.slowReads(50, whyNot)) {
        GTEST_SKIP() << whyNot;
    }

    // Both given their size back: the waves for it are read from the disk off the window's thread.
    studio.resize(full);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.viewer->readingPages(); }, kWaitMs))
        << "the studio's log read nothing back from its disk: nothing here tests the close";
    const auto otherAsked = std::chrono::steady_clock::now();
    otherWidget->resize(900, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.viewer->readingPages(); }, kWaitMs))
        << "the other log read nothing back from its disk";

    // Remove, from the project's menu: the window's longest wait from the click until the tab has gone.
    QLabel* project = rowName(explorer, {"root", "projects", "road"});
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(pointerTo(project->mapToGlobal(project->rect().center())));
    click(project, Qt::RightButton);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = shown<QMenu>()) != nullptr; }, kWaitMs));
    QAction* remove = nullptr;
    for (QAction* action : menu->actions()) {
        remove = action->text() == "Remove" ? action : remove;
    }
    ASSERT_NE(remove, nullptr);
    window_ticks::WindowTicks ticks;
    click(menu, Qt::LeftButton, menu->actionGeometry(remove).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.expired(); }, 120000)) << "the tab did not go";
    const std::chrono::milliseconds waited = ticks.longestGap();
    // Tens of milliseconds here (the reads still to come: 15 s and more, all of which the window waited for before).
    EXPECT_LT(waited.count(), 1500) << "the window waited " << waited.count() << " ms on the close";

    const bool drawn = QTest::qWaitFor(
        [&] {
            return otherLane->width() == otherBefore.width() && settled(other) &&
                   otherLane->grab().toImage() == otherBefore;
        },
        kWaitMs);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - otherAsked);
    EXPECT_TRUE(drawn) << "the other log's waves are not drawn as they were at that size";
    // Its twenty reads or so, beside the closed log's reads under way: a second or two.
    EXPECT_LT(took.count(), 10000) << "the other log's waves took " << took.count() << " ms";
    std::cout << "the window waited " << waited.count() << " ms on the close; the other log's waves took "
              << took.count() << " ms" << std::endl;
    ASSERT_TRUE(disk.slowReads(0, whyNot)) << whyNot;
}

// The studio's log of eight signals is opened from the explorer, and the system takes its pages back as its levels
// begin to be built: the build reads them again from a disk held to 5 reads a second, tens of reads to a worker's
// look at the stop before, thousands still to come. The user removes the project with the explorer's menu: its tab
// goes, and the window goes on at once.
TEST_F(LogTabOnSlowDiskTest, ClosingATabWhoseLevelsAreBuiltFromTheDiskWaitsForNoRead) {
    if (!disk.whyNot().empty()) {
        GTEST_SKIP() << disk.whyNot();
    }
    fs::create_directories(road() / "circuit");
    ostrel_test::writeFile(road() / "circuit" / "circuit.yml", "is_main: true\nwidgets:\n  []\n");
    const fs::path logFile = road() / "log" / "run.oslog";
    // Some 100 MB: on its workers, a second or so of the build's work with every page in memory.
    ostrel_test::writeFile(logFile, ostrel_test::sineLogBytes(8, 1500000));
    // On the disk, not waiting to be written: taking the pages back later writes nothing.
    ostrel_test::dropCachedPages(logFile);
    ostrel_test::writeFile(configFile(), ostrel_test::studioSettings({road()}));
    start();
    QMainWindow& studio = window();
    fitToScreen(studio, QSize(1200, 700));
    studio.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&studio));
    ASSERT_TRUE(window_ticks::waitForPicture(studio));

    QtTreeWidget& explorer = toolkit->getExplorerTree();
    QLabel* row = showRow(explorer, {"root", "projects", "road", "log", "run"});
    ASSERT_NE(row, nullptr) << "the log's row did not show";
    click(row);
    // The tab is there as soon as its build has begun: the log's pages are taken back at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (cachedLogTab() == nullptr && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    ASSERT_NE(cachedLogTab(), nullptr) << "the log's tab did not open";
    QtLogTab& run = *cachedLogTab();
    auto* runLog = dynamic_cast<Log*>(run.resource->resource.get());
    ASSERT_TRUE(runLog != nullptr && runLog->mappedFile) << "the log was not read in place: nothing here tests it";
    const std::shared_ptr<const LeasedMapping> runFile = runLog->mappedFile;
    ASSERT_NO_FATAL_FAILURE(takeBack(*runFile, logFile, 0, runFile->size()));
    std::string whyNot;
    if (!disk.slowReads(5, whyNot)) {
        GTEST_SKIP() << whyNot;
    }
    ASSERT_FALSE(run.isReady()) << "the levels were built before the pages were taken back: nothing here tests it";
    // The build reads the pages back from the disk: some are in memory again, and the levels are not made.
    const auto resident = [&] { return ostrel_test::residentBytes(runFile->data(), runFile->size()); };
    const std::int64_t taken = resident();
    ASSERT_TRUE(QTest::qWaitFor([&] { return resident() >= taken + 2 * 4096; }, kWaitMs))
        << "the build read nothing back from the disk";
    ASSERT_FALSE(run.isReady()) << "the levels were built from a disk held to 5 reads a second";
    std::weak_ptr<TabBase> closing = builder->getNavigationService().getTabCache().get(runPath);

    window_ticks::WindowTicks ticks;
    chooseFromRowMenu(explorer, {"root", "projects", "road"}, "Remove");
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.expired(); }, 120000)) << "the tab did not go";
    const std::chrono::milliseconds waited = ticks.longestGap();
    // Tens of milliseconds here; before, until the worker's next look at the stop, tens of reads away: 10 s and more.
    EXPECT_LT(waited.count(), 1500) << "the window waited " << waited.count() << " ms on the close";
    std::cout << "the window waited " << waited.count() << " ms on the close" << std::endl;
    // The build's workers end with the reads they wait for.
    ASSERT_TRUE(disk.slowReads(0, whyNot)) << whyNot;
    EXPECT_TRUE(QTest::qWaitFor([] { return finishing_threads::running() == 0; }, kWaitMs))
        << "the build's workers did not end once the disk went at its pace";
}

} // namespace
