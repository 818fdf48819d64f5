// A log shown in its tab, read in place from its file, whose file another program then changes while the studio cannot
// keep a copy of it: the tab stops showing the log and says why on its page, with a button that opens it again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/files/ReadableFile.h"
#include "core/system/LeasedMapping.h"
#include "model/files/log/OslogFormat.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Log.h"
#include "model/resources/ResourceDTO.h"
#include "support/LoopDisk.h"
#include "support/OpenDescriptors.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "support/TempDir.h"
#include "tabs/qt/error/QtResourceErrorTab.h"
#include "tabs/qt/log/QtLogTab.h"
#include "ui/tabs/ResourceTabControllerBase.h"
#include "widgets/qt/LightThemeManager.h"

namespace {

using Segments = std::vector<std::string>;

// Records what the tab asks of its controller.
class ReopenRecorder : public ResourceTabControllerBase {
public:
    explicit ReopenRecorder(std::vector<Segments>& reopened) : reopened(reopened) {}
    void setTab(ResourceTab*) override {}
    void saveResource(Segments, std::shared_ptr<Resource>, SaveAnswer answered) override { answered(true); }
    std::shared_ptr<const ProjectSpec> getProjectSpec(Segments) override { return std::make_shared<ProjectSpec>(); }
    void browseToResource(Segments) override {}
    void reopenResource(Segments path) override { reopened.push_back(std::move(path)); }

    std::vector<Segments>& reopened;
};

std::string logBytes(std::size_t records) {
    std::vector<char> bytes = ostrel::oslog::encodeHeader({"a", "b"});
    for (std::size_t r = 0; r < records; ++r) {
        const double x = static_cast<double>(r);
        ostrel::oslog::appendRecord(bytes, 1e-3 * x, {std::sin(0.01 * x), std::cos(0.02 * x)});
    }
    return std::string(bytes.begin(), bytes.end());
}

// The log read from its file, mapped as the studio maps a log; null, with why, where it was not.
std::shared_ptr<Log> readMappedLog(const std::filesystem::path& file, const std::filesystem::path& root,
                                   std::string& whyNot) {
    DocumentRead answer = StudioLogParser().readOpened(ReadableFile(file.string()), nullptr);
    whyNot = answer.reason();
    std::unique_ptr<Resource> read = answer.take();
    std::shared_ptr<Log> log(dynamic_cast<Log*>(read.release()));
    if (log && !log->mappedFile) {
        whyNot = "the log was read into memory: nothing here tests its mapping";
        return nullptr;
    }
    if (log) {
        log->path = ResourcePath({"projects", "demo", "log", "run"}, root.string(), "oslog");
    }
    return log;
}

// The demo project's log written on the disk and mapped as the studio maps it, its pages then dropped from memory, so
// that the next look at them reads the disk; null, with why, where it was not mapped.
std::shared_ptr<Log> mappedLogOnDisk(ostrel_test::LoopDisk& disk, std::filesystem::path& file, std::string& whyNot) {
    const std::filesystem::path root = disk.folder() / "projects";
    std::filesystem::create_directories(root / "demo" / "log");
    file = root / "demo" / "log" / "run.oslog";
    ostrel_test::writeFile(file, logBytes(200000));
    ostrel_test::dropCachedPages(file);
    return readMappedLog(file, root, whyNot);
}

// What of the range [begin, end) the process still maps as a log's mapping is mapped: the file itself, or the pages of
// zeros that took its place (read-only, of no file). Addresses let go of and used anew by the process's own memory
// (writable) or by another file are not counted.
std::size_t stillMapped(std::uintptr_t begin, std::uintptr_t end, const std::filesystem::path& file) {
    std::ifstream maps("/proc/self/maps");
    std::size_t count = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range;
        std::string permissions;
        std::string offset;
        std::string device;
        std::string inode;
        std::string path;
        fields >> range >> permissions >> offset >> device >> inode;
        std::getline(fields >> std::ws, path);
        const std::size_t dash = range.find('-');
        const std::uintptr_t from = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uintptr_t to = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (path == file.string() || (from < end && begin < to && permissions == "r--p" && inode == "0")) {
            ++count;
        }
    }
    return count;
}

// The demo log on a disk of the test's own (mappedLogOnDisk), shown in a log tab of 900 x 500 once its waves are drawn.
// The test skips where no such disk can be had.
struct LogTabOnDisk {
    void show() {
        std::string whyNot;
        log = mappedLogOnDisk(disk, file, whyNot);
        ASSERT_NE(log, nullptr) << whyNot;
        tab = std::make_unique<QtLogTab>(std::make_unique<ReopenRecorder>(reopened), &ostrel_test::lightTheme(),
                                         std::make_unique<ResourceDTO>(std::shared_ptr<Resource>(log)), &builder);
        widget = static_cast<QWidget*>(tab->getShowable());
        widget->resize(900, 500);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab->isReady(); }, 30000));
    }

    ostrel_test::LoopDisk disk{std::uint64_t{64} << 20};
    std::filesystem::path file;
    std::shared_ptr<Log> log;
    std::vector<Segments> reopened;
    ostrel_test::ScriptedAccessoryBuilder builder;
    std::unique_ptr<QtLogTab> tab;
    QWidget* widget = nullptr;
};

// The copy is given no time, so that the change cannot be kept; whatever the window's thread is set to be.
class LostLogTabTest : public testing::TestWithParam<bool> {
protected:
    LostLogTabTest() {
        LeasedMapping::setCopyPatience(std::chrono::milliseconds(0));
        if (GetParam()) {
            LeasedMapping::setReaderThread([](std::function<void()> task) {
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
            });
        }
    }
    ~LostLogTabTest() override {
        LeasedMapping::setReaderThread(nullptr);
        LeasedMapping::setCopyPatience(std::chrono::milliseconds(400));
    }
};

TEST_P(LostLogTabTest, ALogWhoseFileChangedSaysSoOnItsPageAndOpensAgainOnAClick) {
    ostrel_test::TempDir dir;
    std::filesystem::create_directories(dir / "demo" / "log");
    const std::filesystem::path file = dir / "demo" / "log" / "run.oslog";
    ostrel_test::writeFile(file, logBytes(200000));
    DocumentRead answer = StudioLogParser().readOpened(ReadableFile(file.string()), nullptr);
    const std::string refusal = answer.reason();
    std::unique_ptr<Resource> read = answer.take();
    std::shared_ptr<Log> log(dynamic_cast<Log*>(read.release()));
    ASSERT_NE(log, nullptr) << refusal;
    ASSERT_TRUE(log->mappedFile) << "the log was read into memory: nothing here tests its mapping";
    log->path = ResourcePath({"projects", "demo", "log", "run"}, dir.str(), "oslog");

    std::vector<Segments> reopened;
    ostrel_test::ScriptedAccessoryBuilder builder;
    auto dto = std::make_unique<ResourceDTO>(std::shared_ptr<Resource>(log));
    QtLogTab tab(std::make_unique<ReopenRecorder>(reopened), &ostrel_test::lightTheme(), std::move(dto), &builder);
    auto* widget = static_cast<QWidget*>(tab.getShowable());
    widget->resize(900, 500);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.isReady(); }, 30000));
    ASSERT_TRUE(tab.viewerPage->isVisible());

    // Another program empties the file: it waits until the studio has let go.
    std::thread emptying([&] { EXPECT_EQ(::truncate(file.c_str(), 0), 0); });
    const bool told = QTest::qWaitFor([&] { return tab.lostPage && tab.lostPage->isVisible(); }, 30000);
    emptying.join();
    ASSERT_TRUE(told) << "the tab does not say that its log is gone";
    // Gone with the waves, or hidden.
    EXPECT_TRUE(tab.viewerPage.isNull() || !tab.viewerPage->isVisible());
    const std::string text = tab.lostNote->text().toStdString();
    // What happened, as far as it is known: the file was opened to be written or cut, and the studio let go of it.
    EXPECT_NE(text.find("Another program opened its file, " + file.string() +
                        ", to write to it or to cut it, after the log was opened. The studio let go of the file"),
              std::string::npos)
        << text;
    // The waves and their levels go with the log: nothing is kept of a log no longer shown.
    EXPECT_EQ(tab.viewer, nullptr) << "the lost log's waves are still held";
    EXPECT_NE(text.find("could not be made within 0 s"), std::string::npos) << text;
    EXPECT_NE(text.find("Open the log again"), std::string::npos) << text;
    if (const char* shots = std::getenv("OSTREL_TEST_SHOTS")) {
        widget->grab().save(QString::fromStdString(std::string(shots) + "/lost.png"));
    }

    auto* reopen = tab.lostPage->findChild<QWidget*>("reopen");
    ASSERT_NE(reopen, nullptr);
    ASSERT_TRUE(reopen->isVisible());
    QTest::mouseClick(reopen, Qt::LeftButton, Qt::NoModifier, reopen->rect().center());
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(reopened.front(), (Segments{"projects", "demo", "log", "run"}));
}

// A lost log lets go of its file at once: the descriptor the mapping held is closed and its range unmapped, while the
// tab that says it is lost lives on. (A removed file's space then comes back, and the range no longer counts against
// an address-space limit.)
TEST_P(LostLogTabTest, ALostLogLetsGoOfItsFileAndItsRange) {
    ostrel_test::TempDir dir;
    std::filesystem::create_directories(dir / "demo" / "log");
    const std::filesystem::path file = dir / "demo" / "log" / "run.oslog";
    ostrel_test::writeFile(file, logBytes(200000));
    std::string whyNot;
    std::shared_ptr<Log> log = readMappedLog(file, dir.path(), whyNot);
    ASSERT_NE(log, nullptr) << whyNot;
    const auto begin = reinterpret_cast<std::uintptr_t>(log->mappedFile->data());
    const std::uintptr_t end = begin + log->mappedFile->size();
    std::vector<Segments> reopened;
    ostrel_test::ScriptedAccessoryBuilder builder;
    QtLogTab tab(std::make_unique<ReopenRecorder>(reopened), &ostrel_test::lightTheme(),
                 std::make_unique<ResourceDTO>(std::shared_ptr<Resource>(log)), &builder);
    log.reset();
    auto* widget = static_cast<QWidget*>(tab.getShowable());
    widget->resize(900, 500);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.isReady(); }, 30000));
    ASSERT_EQ(ostrel_test::descriptorsOn(dir.path()), 1u);
    ASSERT_EQ(stillMapped(begin, end, file), 1u);

    std::thread emptying([&] { EXPECT_EQ(::truncate(file.c_str(), 0), 0); });
    const bool told = QTest::qWaitFor([&] { return tab.lostPage && tab.lostPage->isVisible(); }, 30000);
    emptying.join();
    ASSERT_TRUE(told) << "the tab does not say that its log is gone";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ostrel_test::descriptorsOn(dir.path()) == 0; }, 30000))
        << "the lost log still holds its file open";
    EXPECT_TRUE(QTest::qWaitFor([&] { return stillMapped(begin, end, file) == 0; }, 30000))
        << "the lost log's range is still mapped";
}

// The disk a shown log lies on fails, as a USB disk pulled out does, once the system has dropped the log's pages from
// memory: the user's next look at the waves reads them again from the disk, and fails. The studio lives on: the tab
// stops showing the log and says why, with the system's reason and the button that opens it again; the log's file
// and range are let go of.
TEST_P(LostLogTabTest, ALogWhoseDiskFailsSaysWhyAndOpensAgainOnAClick) {
    LogTabOnDisk shown;
    if (!shown.disk.whyNot().empty()) {
        GTEST_SKIP() << shown.disk.whyNot();
    }
    ASSERT_NO_FATAL_FAILURE(shown.show());
    QtLogTab& tab = *shown.tab;
    std::shared_ptr<Log>& log = shown.log;
    const std::filesystem::path& file = shown.file;
    const auto* data = log->mappedFile->data();
    const std::size_t size = log->mappedFile->size();
    log.reset();
    ASSERT_TRUE(tab.viewerPage->isVisible());

    shown.disk.cut();
    // The system takes the log's pages back, as it does when it needs the room.
    ::madvise(const_cast<unsigned char*>(data), size, MADV_DONTNEED);
    ostrel_test::dropCachedPages(file);
    // The user moves over a lane and zooms: the cursor's value and the new frame read the log.
    // The lane goes with the viewer as soon as the tab is told.
    const QPointer<QWidget> lane = tab.viewer->waveLanes.front()->view->viewport();
    for (int x = 100; x < 800 && lane; x += 50) {
        QTest::mouseMove(lane, QPoint(x, lane->height() / 2));
        if (!lane) {
            break;
        }
        QWheelEvent wheel(QPointF(x, 10), lane->mapToGlobal(QPointF(x, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(lane, &wheel);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.lostPage && tab.lostPage->isVisible(); }, 30000))
        << "the tab does not say that its log can no longer be read";
    EXPECT_TRUE(tab.viewerPage.isNull() || !tab.viewerPage->isVisible());
    const std::string text = tab.lostNote->text().toStdString();
    EXPECT_NE(text.find("The studio could no longer read its file, " + file.string() + ": Input/output error."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Open the log again"), std::string::npos) << text;
    if (const char* shots = std::getenv("OSTREL_TEST_SHOTS")) {
        shown.widget->grab().save(QString::fromStdString(std::string(shots) + "/disk-failed.png"));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return ostrel_test::descriptorsOn(shown.disk.folder()) == 0; }, 30000))
        << "the lost log still holds its file open";

    auto* reopen = tab.lostPage->findChild<QWidget*>("reopen");
    ASSERT_NE(reopen, nullptr);
    ASSERT_TRUE(reopen->isVisible());
    QTest::mouseClick(reopen, Qt::LeftButton, Qt::NoModifier, reopen->rect().center());
    ASSERT_EQ(shown.reopened.size(), 1u);
    EXPECT_EQ(shown.reopened.front(), (Segments{"projects", "demo", "log", "run"}));
}

// Whether every pixel of the picture is of one colour: nothing drawn on the background.
bool plain(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != picture.pixel(0, 0)) {
                return false;
            }
        }
    }
    return true;
}

// The disk fails under a shown log, and the user's next move over a lane reads it on the window's thread: the read
// goes on with zeros. Whatever the window then draws before the tab is told (a paint comes first), the lane shows
// nothing of the log: nothing read since the failure, which may be zeros, reaches the screen.
TEST_P(LostLogTabTest, ALaneDrawsNothingReadAfterItsDiskFailed) {
    LogTabOnDisk shown;
    if (!shown.disk.whyNot().empty()) {
        GTEST_SKIP() << shown.disk.whyNot();
    }
    ASSERT_NO_FATAL_FAILURE(shown.show());
    QtLogTab& tab = *shown.tab;
    std::shared_ptr<Log>& log = shown.log;
    const std::filesystem::path& file = shown.file;
    QWidget* lane = tab.viewer->waveLanes.front()->view->viewport();
    ASSERT_FALSE(plain(lane->grab().toImage())) << "the lane shows no wave to begin with";

    shown.disk.cut();
    ::madvise(const_cast<unsigned char*>(log->mappedFile->data()), log->mappedFile->size(), MADV_DONTNEED);
    ostrel_test::dropCachedPages(file);
    // A move over the lane, handled at once: the cursor reads the samples near the pointer.
    QMouseEvent move(QEvent::MouseMove, QPointF(450, 20), lane->mapToGlobal(QPointF(450, 20)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(lane, &move);
    ASSERT_TRUE(log->mappedFile->unreadable()) << "the move read nothing from the disk";
    ASSERT_FALSE(tab.lostPage) << "the tab was told before the window could paint";
    EXPECT_TRUE(plain(lane->grab().toImage())) << "the lane draws what was read after its disk failed";
    log.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab.lostPage && tab.lostPage->isVisible(); }, 30000));
}

INSTANTIATE_TEST_SUITE_P(ByTheWindowsThreadAndWithoutIt, LostLogTabTest, testing::Bool());

// The reads from the disk that the calling thread, or the whole process, has waited for so far.
long diskWaits(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return usage.ru_majflt;
}

// The system takes a shown log's pages back for other work (another program's large read), and the user then gives the
// window its size back: the waves for the new size read those pages again from the disk, which on a slow disk takes
// seconds. They are read off the window's thread, which goes on answering with the lanes as they were, and the waves
// then show exactly as before.
TEST(EvictedLogTab, TheWavesForANewSizeReadTheDiskOffTheWindowsThread) {
    LogTabOnDisk shown;
    if (!shown.disk.whyNot().empty()) {
        GTEST_SKIP() << shown.disk.whyNot();
    }
    ASSERT_NO_FATAL_FAILURE(shown.show());
    QtLogTab& tab = *shown.tab;
    std::shared_ptr<Log>& log = shown.log;
    const std::filesystem::path& file = shown.file;
    QWidget* lane = tab.viewer->waveLanes.front()->view->viewport();
    const auto settled = [&] { return !tab.viewer->readingPages(); };
    ASSERT_TRUE(QTest::qWaitFor(settled, 30000));
    QApplication::processEvents();
    const QImage before = lane->grab().toImage();

    QWidget* widget = shown.widget;
    widget->resize(700, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lane->width() < before.width() && settled(); }, 30000));
    QApplication::processEvents();
    // Each page read on its own, as from a disk that reads a page at a time: the reads are counted page by page.
    auto* pages = const_cast<unsigned char*>(log->mappedFile->data());
    ::madvise(pages, log->mappedFile->size(), MADV_DONTNEED);
    ::madvise(pages, log->mappedFile->size(), MADV_RANDOM);
    ostrel_test::dropCachedPages(file);

    const long windowBefore = diskWaits(RUSAGE_THREAD);
    const long processBefore = diskWaits(RUSAGE_SELF);
    widget->resize(900, 500);
    const bool drawn = QTest::qWaitFor(
        [&] { return lane->width() == before.width() && settled() && lane->grab().toImage() == before; }, 30000);
    const long windowWaits = diskWaits(RUSAGE_THREAD) - windowBefore;
    const long processWaits = diskWaits(RUSAGE_SELF) - processBefore;
    EXPECT_TRUE(drawn) << "the waves for the size given back are not drawn as they were at that size";
    EXPECT_GE(processWaits, 1) << "the waves read nothing of the log from its disk: nothing here tests the reads";
    // The measurements' few, of the samples at the cursors' times; the waves read hundreds (611-627 here before the
    // waves were read off the window's thread).
    EXPECT_LE(windowWaits, 40) << "the window's thread waited for " << windowWaits << " reads of the disk";
}

// A log not read because another program opened its file for writing while it was read: its tab says so, says to
// open it again, and has the button that does, as the page of a log lost once shown has.
TEST(LogChangedWhileReadTab, SaysToOpenItAgainAndOpensItAgainOnAClick) {
    const std::string refusal = "another program opened it for writing while it was read, the studio let go of it, and "
                                "a copy of its 858 MB would not fit in the memory the studio may take now (63 MB, "
                                "bounded by the memory limit of its control group); open it again to read what it "
                                "holds now";
    std::vector<Segments> reopened;
    QtResourceErrorTab tab(&ostrel_test::lightTheme(), refusal, std::make_unique<ReopenRecorder>(reopened),
                           Segments{"projects", "demo", "log", "run"});
    auto* page = static_cast<QWidget*>(tab.getShowable());
    page->resize(900, 500);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    auto* reason = page->findChild<QLabel*>("refusal");
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text().toStdString(), "The file was not read: " + refusal);
    auto* reopen = page->findChild<QWidget*>("reopen");
    ASSERT_NE(reopen, nullptr) << "the page says to open the log again but has no button to";
    ASSERT_TRUE(reopen->isVisible());
    QTest::mouseClick(reopen, Qt::LeftButton, Qt::NoModifier, reopen->rect().center());
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(reopened.front(), (Segments{"projects", "demo", "log", "run"}));
    if (const char* shots = std::getenv("OSTREL_TEST_SHOTS")) {
        page->grab().save(QString::fromStdString(std::string(shots) + "/changed-while-read.png"));
    }
}

} // namespace
