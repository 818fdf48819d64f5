#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <string>

#include "BuildingStudio.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "app/ExplorerController.h"
#include "app/tabs/ProjectTabController.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/HeldFolder.h"
#include "support/TempDir.h"
#include "support/qt/WindowTicks.h"
#include "tabs/qt/project/QtProjectTab.h"
#include "widgets/qt/tree/QtTreeWidget.h"

// A project on a disk that stops answering, as a network share does: the project's folder is seen through a
// pass-through file system whose daemon the test holds. The window keeps answering, on the welcome page and on the
// project's page, the page says that the disk does not answer, and once it answers again what another program did
// meanwhile shows.

namespace stalled_disk {

namespace fs = std::filesystem;
using namespace studio_test;

constexpr int kTimeoutMs = 60000;
// How long the window may be kept from answering: a few frames, however long the disk stalls.
constexpr std::chrono::milliseconds kAnswerBound{250};
// The disk answers again after this at the latest: a window that waits on it is measured, not hung.
constexpr std::chrono::milliseconds kLongestHold{20000};

class StalledDiskTest : public BuildingStudioTest {
protected:
    static bool noteShown(QtProjectTab* tab, const std::string& start) {
        for (const auto& line : tab->circuitNoteLines) {
            if (line->label->isVisible() && line->label->text().toStdString().rfind(start, 0) == 0) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(StalledDiskTest, TheWindowAnswersWhileTheProjectsDiskStallsAndSaysSo) {
    ostrel_test::TempDir source;
    ostrel_test::writeFile(source.path() / "alpha" / "circuit" / "main.yml", kGroundedResistorCircuit);
    ostrel_test::HeldFolder share(source.path());
    if (!share.whyNot().empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share.whyNot();
    }
    const fs::path alpha = share.folder() / "alpha";
    openAtStart({alpha});
    const std::string stalledNote = "The disk of " + alpha.string() + " does not answer";

    std::chrono::milliseconds welcomeGap{};
    std::chrono::milliseconds pageGap{};
    bool noteSeen = false;
    bool listedAfter = false;
    bool noteGone = false;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        ASSERT_TRUE(window_ticks::waitForPicture(window));
        const auto listed = [&](const std::string& circuit) {
            return toolkit.getExplorerTree().findNodeById({"root", "projects", "alpha", "circuit", circuit}) != nullptr;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return listed("main"); }, kTimeoutMs));

        // The welcome page, idle, through several of the explorer's rounds while the disk is held.
        share.hold(kLongestHold);
        {
            window_ticks::WindowTicks ticks;
            const auto until =
                std::chrono::steady_clock::now() + 4 * std::chrono::milliseconds(ExplorerController::folderPeriodMs);
            ASSERT_TRUE(QTest::qWaitFor([&] { return std::chrono::steady_clock::now() >= until; }, kTimeoutMs));
            welcomeGap = ticks.longestGap();
        }
        share.release();

        // The project's page, shown while the disk is held; another program adds a circuit meanwhile, beside the
        // share.
        QtProjectTab* tab = openProjectPage(builder, toolkit, "alpha");
        ASSERT_NE(tab, nullptr) << "the project's page did not show";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !noteShown(tab, "The disk of "); }, kTimeoutMs));
        share.hold(kLongestHold);
        ostrel_test::writeFile(source.path() / "alpha" / "circuit" / "notch.yml", kGroundedResistorCircuit);
        {
            window_ticks::WindowTicks ticks;
            noteSeen = QTest::qWaitFor([&] { return noteShown(tab, stalledNote); }, kTimeoutMs);
            pageGap = ticks.longestGap();
        }
        keepPicture(window, "stalled-disk-page");
        share.release();
        listedAfter = QTest::qWaitFor([&] { return listed("notch"); }, kTimeoutMs);
        noteGone = QTest::qWaitFor([&] { return !noteShown(tab, "The disk of "); }, kTimeoutMs);
        keepPicture(window, "stalled-disk-answers-again");
    });

    EXPECT_EQ(code, 0);
    EXPECT_LT(welcomeGap, kAnswerBound) << "the welcome page waited on the held disk";
    EXPECT_LT(pageGap, kAnswerBound) << "the project's page waited on the held disk";
    EXPECT_TRUE(noteSeen) << "the page did not say that the disk does not answer";
    EXPECT_TRUE(listedAfter) << "the circuit added meanwhile was not listed once the disk answered";
    EXPECT_TRUE(noteGone) << "the note stayed after the disk answered";
}

} // namespace stalled_disk
