#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BuildingStudio.h"
#include "CircuitDriving.h"
#include "HeldShareStudio.h"
#include "MessageReading.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "app/ExplorerController.h"
#include "app/tabs/ProjectTabController.h"
#include "model/resources/BuildLayout.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/HeldFolder.h"
#include "support/TempDir.h"
#include "support/qt/WindowTicks.h"
#include "tabs/circuit/CircuitToolBarButtons.h"
#include "tabs/qt/circuit/CircuitToolBarController.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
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
// The disk answers again after this at the latest: a window that waits on it is measured, not hung.
constexpr std::chrono::milliseconds kLongestHold{20000};
// What the window's longest wait is held to while the disk is held. A look at the held disk waits until the hold ends,
// many seconds after the measured stretch began; the window's own work of a click (a tab drawn, a request handed
// beside it) takes a small part of this bound even under the memory checkers on a busy two-core machine, where it has
// been seen to take 345 ms.
constexpr std::chrono::milliseconds kAnswerBound{kLongestHold / 10};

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

// What the user does with a project whose disk stops answering, as a network share does (its folder seen through a
// pass-through file system whose daemon the test holds): a press of Build, an agreement to send a source from outside
// the project, a press of Verify. Each waits for a look at the project's files; the window keeps answering meanwhile,
// says what waits, and once the disk answers the action goes on as ever.

class StalledDiskActionsTest : public HeldShareStudioTest {
protected:
    // Presses Build on the page of a project whose disk is held once the build waits for a look at its files: at the
    // press, or, when the user is `asked` to send a source from outside the project, once they agree (the files may
    // have changed while the question was open). The window answers meanwhile and the page says that the disk does
    // not answer; once it answers, the build is made.
    void buildOnStalledDisk(const std::string& circuit, bool asked) {
        const fs::path alpha = sharedProject(circuit);
        if (alpha.empty()) {
            GTEST_SKIP() << "needs a disk that can be held: " << share->whyNot();
        }
        const std::string stalledNote = "The disk of " + alpha.string() + " does not answer";

        std::chrono::milliseconds gap{};
        bool noteSeen = false;
        std::string status;
        const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
            QMainWindow& window = toolkit.getMainWindow();
            ASSERT_TRUE(window_ticks::waitForPicture(window));
            QtProjectTab* tab = openProjectPage(builder, toolkit, "alpha");
            ASSERT_NE(tab, nullptr) << "the project's page did not show";
            // The circuits read once, as the page reads them when it opens.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return tab->analogOutValue->label->text().toStdString() != QtProjectTab::kReadingCircuits; },
                kTimeoutMs));
            std::optional<window_ticks::WindowTicks> ticks;
            if (!asked) {
                share->hold(kLongestHold);
                ticks.emplace();
            }
            click(static_cast<QWidget*>(tab->buildButton->getShowable()));
            if (asked) {
                QMessageBox* box = nullptr;
                ASSERT_TRUE(QTest::qWaitFor([&] { return (box = shown<QMessageBox>()) != nullptr; }, kTimeoutMs))
                    << "nothing was asked";
                QAbstractButton* agree = nullptr;
                for (QAbstractButton* button : box->buttons()) {
                    agree = box->buttonRole(button) == QMessageBox::AcceptRole ? button : agree;
                }
                ASSERT_NE(agree, nullptr);
                share->hold(kLongestHold);
                ticks.emplace();
                click(agree);
            }
            noteSeen = QTest::qWaitFor([&] { return labelShown(window, stalledNote); }, kTimeoutMs);
            gap = ticks->longestGap();
            keepPicture(window, std::string("stalled-disk-build") + (asked ? "-agreed" : ""));
            share->release();
            (void)QTest::qWaitFor(
                [&] {
                    service.advance(std::chrono::milliseconds(50));
                    status = statusOf(tab);
                    return status.rfind("Build finished correctly", 0) == 0 || status.rfind("Build failed", 0) == 0;
                },
                kBuildTimeoutMs);
        });
        EXPECT_EQ(code, 0);
        EXPECT_LT(gap, kAnswerBound) << "the window waited on the held disk";
        EXPECT_TRUE(noteSeen) << "the page did not say that the disk does not answer";
        EXPECT_EQ(status.rfind("Build finished correctly", 0), 0u) << status;
    }
};

TEST_F(StalledDiskActionsTest, ABuildPressWaitsForTheStalledDiskWithoutTheWindowThenBuilds) {
    buildOnStalledDisk(kGroundedResistorCircuit, false);
}

TEST_F(StalledDiskActionsTest, AnAgreedSourceFromOutsideWaitsForTheStalledDiskWithoutTheWindowThenBuilds) {
    ostrel_test::TempDir home;
    const fs::path outsideSource = home.path() / "filter.v";
    ostrel_test::writeFile(outsideSource, "module filter;\nendmodule\n");
    buildOnStalledDisk(circuitWithBlockSource(outsideSource.string()), true);
}

// The service finishes a build while the project's disk stalls: the result is kept, and the image looked at, beside
// the window; the page goes on saying the build runs and that the disk does not answer, and tells the build finished
// once the disk answers.
TEST_F(StalledDiskActionsTest, ABuildThatFinishesWhileTheDiskStallsIsKeptWithoutTheWindow) {
    const fs::path alpha = sharedProject(kGroundedResistorCircuit);
    if (alpha.empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share->whyNot();
    }
    const std::string stalledNote = "The disk of " + alpha.string() + " does not answer";
    const auto polls = [this] {
        const auto requests = service->requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const auto& request) { return request.path == "/get_result.php"; });
    };
    std::chrono::milliseconds gap{};
    bool polledAfter = false;
    bool noteSeen = false;
    std::string statusHeld;
    std::string status;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        ASSERT_TRUE(window_ticks::waitForPicture(window));
        QtProjectTab* tab = openProjectPage(builder, toolkit, "alpha");
        ASSERT_NE(tab, nullptr) << "the project's page did not show";
        click(static_cast<QWidget*>(tab->buildButton->getShowable()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return polls() > 0; }, kBuildTimeoutMs)) << "the build was not submitted";

        share->hold(kLongestHold);
        {
            window_ticks::WindowTicks ticks;
            // Finished on the service: the next poll brings the result.
            const auto before = polls();
            service.advance(std::chrono::seconds(60));
            polledAfter = QTest::qWaitFor([&] { return polls() > before; }, kTimeoutMs);
            noteSeen = QTest::qWaitFor([&] { return labelShown(window, stalledNote); }, kTimeoutMs);
            gap = ticks.longestGap();
        }
        statusHeld = statusOf(tab);
        keepPicture(window, "stalled-disk-build-result");
        share->release();
        (void)QTest::qWaitFor(
            [&] {
                status = statusOf(tab);
                return status.rfind("Build finished correctly", 0) == 0 || status.rfind("Build failed", 0) == 0;
            },
            kBuildTimeoutMs);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(polledAfter) << "the finished build was not polled while the disk stalled";
    EXPECT_LT(gap, kAnswerBound) << "the window waited on the held disk";
    EXPECT_TRUE(noteSeen) << "the page did not say that the disk does not answer";
    EXPECT_EQ(statusHeld.rfind("Building... 100%", 0), 0u) << "told finished before its result was kept";
    EXPECT_NE(statusHeld.find("its files are being kept in the project folder"), std::string::npos) << statusHeld;
    EXPECT_EQ(status.rfind("Build finished correctly", 0), 0u) << status;
    EXPECT_TRUE(fs::is_regular_file(build_layout::imagePath((source.path() / "alpha").string())));
}

// Verify waits for a look at its circuit's file (another program may have changed it): the tab says why no findings
// come while the disk stalls, and they come once it answers.
TEST_F(StalledDiskActionsTest, VerifyWaitsForTheStalledDiskWithoutTheWindowAndSaysSo) {
    if (sharedProject(kGroundedResistorCircuit).empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share->whyNot();
    }
    const std::string waitNote = "The file of main does not answer";
    std::chrono::milliseconds gap{};
    bool noteSeen = false;
    bool foundEarly = false;
    bool findingsAfter = false;
    bool noteGone = false;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        ASSERT_TRUE(window_ticks::waitForPicture(window));
        QtCircuitTab* tab = nullptr;
        ASSERT_NO_FATAL_FAILURE(openCircuit(builder, toolkit.getExplorerTree(), "alpha", "main", tab));
        auto* verify = static_cast<QWidget*>(tab->getToolBarController()->item(circuit_toolbar::Verify).getShowable());

        share->hold(kLongestHold);
        {
            window_ticks::WindowTicks ticks;
            click(verify);
            noteSeen = QTest::qWaitFor([&] { return labelShown(window, waitNote); }, kTimeoutMs);
            gap = ticks.longestGap();
        }
        foundEarly = labelShown(window, "The circuit is correct.");
        keepPicture(window, "stalled-disk-verify");
        share->release();
        findingsAfter = QTest::qWaitFor([&] { return labelShown(window, "The circuit is correct."); }, kTimeoutMs);
        noteGone = !labelShown(window, waitNote);
        keepPicture(window, "stalled-disk-verify-answers-again");
    });

    EXPECT_EQ(code, 0);
    EXPECT_LT(gap, kAnswerBound) << "the window waited on the held disk";
    EXPECT_TRUE(noteSeen) << "the tab did not say why no findings come";
    EXPECT_FALSE(foundEarly) << "the circuit was checked before its file was looked at";
    EXPECT_TRUE(findingsAfter) << "no findings once the disk answered";
    EXPECT_TRUE(noteGone) << "the note stayed after the findings came";
}

// A circuit opened from the explorer, with a double click, while its disk stalls: the window answers, the circuit's
// loading page says that the disk does not answer, and once it answers the circuit's tab takes the page's place, once.
TEST_F(StalledDiskActionsTest, OpeningACircuitWaitsForTheStalledDiskWithoutTheWindowAndSaysSo) {
    const fs::path alpha = sharedProject(kGroundedResistorCircuit);
    if (alpha.empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share->whyNot();
    }
    const std::string waitNote =
        "The disk of " + alpha.string() + " does not answer: the circuit \"main\" opens once it answers.";
    const std::vector<std::string> main = {"projects", "alpha", "circuit", "main"};
    std::chrono::milliseconds gap{};
    bool noteSeen = false;
    bool openedEarly = false;
    bool opened = false;
    bool shownOnce = false;
    bool noteGone = false;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        ASSERT_TRUE(window_ticks::waitForPicture(window));
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha"}, "circuit"));
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha", "circuit"}, "main"));
        QLabel* row = rowName(explorer, {"root", "projects", "alpha", "circuit", "main"});
        ASSERT_NE(row, nullptr);

        share->hold(kLongestHold);
        {
            window_ticks::WindowTicks ticks;
            QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, inWindow(row, row->rect().center()));
            noteSeen = QTest::qWaitFor([&] { return labelShown(window, waitNote); }, kTimeoutMs);
            gap = ticks.longestGap();
        }
        openedEarly = builder.getNavigationService().getTabCache().get(main) != nullptr;
        keepPicture(window, "stalled-disk-open");
        share->release();
        QtCircuitTab* tab = nullptr;
        opened = QTest::qWaitFor([&] { return (tab = circuitTakingEdits(builder, main)) != nullptr; }, kTimeoutMs);
        noteGone = !labelShown(window, waitNote);
        // The second click of the double click opened nothing more: the tab shown is the one kept for the circuit.
        shownOnce = opened && static_cast<QWidget*>(tab->getShowable())->isVisible() &&
                    builder.getNavigationService().getCurrentPath() == main;
        keepPicture(window, "stalled-disk-opened");
    });

    EXPECT_EQ(code, 0);
    EXPECT_LT(gap, kAnswerBound) << "the window waited on the held disk";
    EXPECT_TRUE(noteSeen) << "nothing said why the circuit did not open";
    EXPECT_FALSE(openedEarly) << "the circuit opened before its disk answered";
    EXPECT_TRUE(opened) << "the circuit did not open once its disk answered";
    EXPECT_TRUE(shownOnce) << "the circuit's tab is not the one shown";
    EXPECT_TRUE(noteGone) << "the note stayed after the circuit opened";
}

// The circuit's file is removed by another program while its disk stalls, after the user asked for it: once the disk
// answers, the user is told that the file is gone, and the loading page goes for the page shown before.
TEST_F(StalledDiskActionsTest, ACircuitGoneWhileItsDiskStalledIsToldOnceItAnswers) {
    const fs::path alpha = sharedProject(kGroundedResistorCircuit);
    if (alpha.empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share->whyNot();
    }
    // The loading page's own words; the page shown before may say that its disk does not answer too, until its own
    // look has answered.
    const std::string diskNote = "The disk of " + alpha.string() + " does not answer";
    const std::string waitNote = diskNote + ": the circuit \"main\" opens once it answers.";
    const std::vector<std::string> main = {"projects", "alpha", "circuit", "main"};
    std::chrono::milliseconds gap{};
    bool noteSeen = false;
    Told told;
    bool toldOnce = false;
    bool noteGone = false;
    bool pageAnswered = false;
    bool shownBefore = false;
    bool opened = true;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        ASSERT_TRUE(window_ticks::waitForPicture(window));
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha"}, "circuit"));
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha", "circuit"}, "main"));

        const std::vector<std::string> before = builder.getNavigationService().getCurrentPath();
        share->hold(kLongestHold);
        {
            window_ticks::WindowTicks ticks;
            click(rowName(explorer, {"root", "projects", "alpha", "circuit", "main"}));
            noteSeen = QTest::qWaitFor([&] { return labelShown(window, waitNote); }, kTimeoutMs);
            gap = ticks.longestGap();
        }
        fs::remove(source.path() / "alpha" / "circuit" / "main.yml");
        share->release();
        toldOnce = readAndClose(told, kTimeoutMs, "stalled-disk-gone");
        noteGone = !labelShown(window, waitNote);
        shownBefore = builder.getNavigationService().getCurrentPath() == before;
        opened = builder.getNavigationService().getTabCache().get(main) != nullptr;
        pageAnswered = QTest::qWaitFor([&] { return !labelShown(window, diskNote); }, kTimeoutMs);
        keepPicture(window, "stalled-disk-gone-after");
    });

    EXPECT_EQ(code, 0);
    EXPECT_LT(gap, kAnswerBound) << "the window waited on the held disk";
    EXPECT_TRUE(noteSeen) << "nothing said why the circuit did not open";
    ASSERT_TRUE(toldOnce) << "nothing told that the circuit's file is gone";
    EXPECT_EQ(told.text, "The file " + (alpha / "circuit" / "main.yml").string() +
                             " is gone: the circuit \"main\" of the project \"alpha\" cannot be opened.");
    EXPECT_TRUE(noteGone) << "the loading page stayed after the disk answered";
    EXPECT_TRUE(shownBefore) << "the page shown before did not come back";
    EXPECT_TRUE(pageAnswered) << "the page shown before still says that the disk does not answer";
    EXPECT_FALSE(opened) << "a tab was made of a file that is gone";
}

} // namespace stalled_disk
