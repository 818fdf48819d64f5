#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BuildingStudio.h"
#include "CircuitDriving.h"
#include "MessageReading.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "app/NavigationService.h"
#include "core/system/FinishingThreads.h"
#include "model/resources/BuildLayout.h"
#include "project/ProjectService.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/DiskGate.h"
#include "support/FileClock.h"
#include "support/HeldFolder.h"
#include "support/HeldOpens.h"
#include "support/TempDir.h"
#include "support/qt/WindowTicks.h"
#include "tabs/circuit/CircuitToolBarButtons.h"
#include "tabs/qt/circuit/CircuitToolBarController.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "tabs/qt/project/QtProjectTab.h"
#include "widgets/qt/tree/QtTreeWidget.h"

// A disk that stalls holds only what lives on it. Beside a project whose disk does not answer (its folder seen through
// a pass-through file system whose daemon the test holds), the user works in a project on a disk that answers as
// ever; and a tab let go while the read of its project's circuits waits for the disk waits for nothing.

namespace stalled_disk_beside {

namespace fs = std::filesystem;
using namespace studio_test;
using Clock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 60000;
// The held disk answers again after this at the latest: a wait behind it is measured, not hung.
constexpr std::chrono::milliseconds kLongestHold{60000};
// What the window's longest wait is held to while a disk is held: a look at the held disk waits until the hold ends,
// tens of seconds later; a click's own work takes a small part of this even under the memory checkers on two busy
// cores (see the stalled-disk tests).
constexpr std::chrono::milliseconds kAnswerBound{2000};

// The grounded resistor again, beside the first: a circuit another program rewrote, which still passes its checks.
const std::string kRewritten = std::string(kGroundedResistorCircuit) +
                               "  - type_: Resistor\n    x: 60\n    y: 0\n    attributes:\n"
                               "      orient: 1.000000+0.000000j\n      Name: R2\n      Resistance: 2k\n"
                               "      ShowValue: false\n"
                               "  - type_: Ground\n    x: 50\n    y: 5\n    attributes:\n"
                               "      orient: 1.000000+0.000000j\n      Name: G3\n"
                               "  - type_: Ground\n    x: 70\n    y: 5\n    attributes:\n"
                               "      orient: 1.000000+0.000000j\n      Name: G4\n";

// Double-clicks an explorer row, as the user opens a document.
void doubleClick(QMainWindow& window, QLabel* row) {
    ASSERT_NE(row, nullptr);
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, inWindow(row, row->rect().center()));
}

class StalledDiskBesideTest : public BuildingStudioTest {};

// Alpha's disk stalls with a look at it under way (the user asked for its circuit, whose loading page says that alpha's
// disk does not answer). Meanwhile, in beta: a double click opens its circuit, Verify answers with its findings,
// another program's change to the open circuit shows in its tab, and its page counts its circuits. The window answers
// all along, everything in beta is done while alpha's disk is still held, and nothing says that beta's disk does not
// answer.
TEST_F(StalledDiskBesideTest, AProjectOnADiskThatAnswersIsHeldByNoOtherProjectsStalledDisk) {
    ostrel_test::TempDir shared;
    ostrel_test::writeFile(shared.path() / "alpha" / "circuit" / "main.yml", kGroundedResistorCircuit);
    ostrel_test::HeldFolder share(shared.path());
    if (!share.whyNot().empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share.whyNot();
    }
    const fs::path alpha = share.folder() / "alpha";
    const fs::path beta = projects / "beta";
    const fs::path betaMain = beta / "circuit" / "main.yml";
    ostrel_test::writeFile(betaMain, kGroundedResistorCircuit);
    openAtStart({alpha, beta});
    const std::vector<std::string> betaPath{"projects", "beta", "circuit", "main"};
    const std::string alphaNote = "The disk of " + alpha.string() + " does not answer";
    const std::string betaNote = "The disk of " + beta.string();

    bool alphaNoted = false;
    bool opened = false;
    bool checked = false;
    Told changed;
    bool toldChange = false;
    bool followed = false;
    bool counted = false;
    bool betaNoted = false;
    bool alphaStillHeld = false;
    std::chrono::milliseconds gap{};
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        ASSERT_TRUE(window_ticks::waitForPicture(window));
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        for (const std::string project : {"alpha", "beta"}) {
            ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", project}, "circuit"));
            ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", project, "circuit"}, "main"));
        }

        share.hold(kLongestHold);
        const auto heldUntil = Clock::now() + kLongestHold;
        // What is left of the hold, less a margin for the step after: each step in beta must end within it.
        const auto whileHeld = [&heldUntil] {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(heldUntil - Clock::now());
            return static_cast<int>(std::max<std::int64_t>(0, left.count() - 5000));
        };
        ASSERT_NO_FATAL_FAILURE(
            doubleClick(window, rowName(explorer, {"root", "projects", "alpha", "circuit", "main"})));
        alphaNoted = QTest::qWaitFor([&] { return labelShown(window, alphaNote); }, whileHeld());
        keepPicture(window, "stalled-beside-alpha-waits");
        {
            window_ticks::WindowTicks ticks;
            ASSERT_NO_FATAL_FAILURE(
                doubleClick(window, rowName(explorer, {"root", "projects", "beta", "circuit", "main"})));
            QtCircuitTab* tab = nullptr;
            opened =
                QTest::qWaitFor([&] { return (tab = circuitTakingEdits(builder, betaPath)) != nullptr; }, whileHeld());
            betaNoted = betaNoted || labelShown(window, betaNote);
            if (opened) {
                click(static_cast<QWidget*>(tab->getToolBarController()->item(circuit_toolbar::Verify).getShowable()));
                checked = QTest::qWaitFor([&] { return labelShown(window, "The circuit is correct."); }, whileHeld());
                keepPicture(window, "stalled-beside-beta-verified");
                betaNoted = betaNoted || labelShown(window, betaNote);

                ASSERT_TRUE(ostrel_test::awaitFileClockPast(betaMain));
                ostrel_test::writeFile(betaMain, kRewritten);
                toldChange = readAndClose(changed, whileHeld(), "stalled-beside-beta-changed");
                followed = QTest::qWaitFor([&] { return tabShowing(builder, betaPath, "R2") != nullptr; }, whileHeld());
                keepPicture(window, "stalled-beside-beta-followed");
                betaNoted = betaNoted || labelShown(window, betaNote);
            }
            QtProjectTab* page = openProjectPage(builder, toolkit, "beta");
            counted =
                page != nullptr &&
                QTest::qWaitFor(
                    [&] { return page->analogOutValue->label->text().toStdString() != QtProjectTab::kReadingCircuits; },
                    whileHeld());
            keepPicture(window, "stalled-beside-beta-page");
            betaNoted = betaNoted || labelShown(window, betaNote);
            gap = ticks.longestGap();
        }
        alphaStillHeld = Clock::now() < heldUntil;
        share.release();
    });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(alphaNoted) << "nothing said that alpha's disk does not answer: no look at it was under way";
    EXPECT_TRUE(opened) << "beta's circuit did not open while alpha's disk stalled";
    EXPECT_TRUE(checked) << "Verify in beta gave no findings while alpha's disk stalled";
    EXPECT_TRUE(toldChange) << "another program's change to beta's circuit was not told while alpha's disk stalled";
    EXPECT_EQ(changed.text, betaMain.string() + " was changed by another program. Its tab now shows the file as it is; "
                                                "what was done in the tab before can no longer be undone.");
    EXPECT_TRUE(followed) << "beta's tab did not show its file as another program left it";
    EXPECT_TRUE(counted) << "beta's page did not count its circuits while alpha's disk stalled";
    EXPECT_TRUE(alphaStillHeld) << "alpha's disk answered again before the steps in beta were over";
    EXPECT_FALSE(betaNoted) << "a note said that beta's disk does not answer";
    EXPECT_LT(gap, kAnswerBound) << "the window waited on the held disk";
    std::cout << "the window's longest wait while alpha's disk was held: " << gap.count() << " ms" << std::endl;
}

// A circuit's tab is let go while the read of its project's circuits waits for the disk (the open of a circuit's file
// another program changed does not answer): another program removed the tab's circuit, and its tab goes. The window
// waits for the read not at all; the read ends by itself once the disk answers.
TEST_F(StalledDiskBesideTest, ATabLetGoWhileItsProjectsCircuitsAreReadWaitsForNothing) {
    const fs::path alpha = projects / "alpha";
    const fs::path main = alpha / "circuit" / "main.yml";
    const fs::path sub = alpha / "circuit" / "sub.yml";
    ostrel_test::writeFile(main, kGroundedResistorCircuit);
    ostrel_test::writeFile(sub, "is_main: false\nwidgets:\n  []\n");
    openAtStart({alpha});
    {
        ostrel_test::HeldOpens probe(
            alpha / "circuit", [](const std::string&) { return false; }, [] {});
        if (!probe.whyNot().empty()) {
            GTEST_SKIP() << probe.whyNot();
        }
    }
    // Holds the open of the changed circuit's file until the test lets it go.
    auto disk = std::make_shared<ostrel_test::DiskGate>(kLongestHold);
    const std::vector<std::string> path{"projects", "alpha", "circuit", "main"};

    bool readHeld = false;
    Told removed;
    bool toldRemoved = false;
    bool gone = false;
    std::chrono::milliseconds gap{};
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        ASSERT_TRUE(window_ticks::waitForPicture(window));
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha"}, "circuit"));
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha", "circuit"}, "main"));
        // Read once at the start; another program changes the other circuit since, so that the tab's own worker reads
        // it again (the first open of it from now on).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return builder.getProjectService().keptProjectSpec({"projects", "alpha"}) != nullptr;
            },
            kTimeoutMs));
        ASSERT_TRUE(ostrel_test::awaitFileClockPast(sub));
        ostrel_test::writeFile(sub, "is_main: false\nwidgets:\n  []\n\n");
        ostrel_test::HeldOpens held(
            alpha / "circuit", [](const std::string& name) { return name == "sub.yml"; }, [disk] { disk->pass(); });
        ASSERT_TRUE(held.whyNot().empty()) << held.whyNot();
        click(rowName(explorer, {"root", "projects", "alpha", "circuit", "main"}));
        std::weak_ptr<TabBase> tab;
        readHeld = QTest::qWaitFor(
            [&] {
                tab = builder.getNavigationService().getTabCache().get(path);
                return held.held() == 1 && !tab.expired();
            },
            kTimeoutMs);
        auto* circuitTab = dynamic_cast<QtCircuitTab*>(tab.lock().get());
        if (!readHeld || circuitTab == nullptr || !circuitTab->isReadingSpec()) {
            disk->open();
            FAIL() << "the tab does not wait for its project's circuits: nothing here tests it";
        }
        keepPicture(window, "stalled-read-tab");
        {
            window_ticks::WindowTicks ticks;
            fs::rename(main, alpha / "main.yml.kept");
            toldRemoved = readAndClose(removed, kTimeoutMs, "stalled-read-tab-removed");
            gone = QTest::qWaitFor([&] { return tab.expired(); }, kTimeoutMs);
            gap = ticks.longestGap();
        }
        disk->open();
    });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(readHeld);
    EXPECT_TRUE(toldRemoved) << "the circuit's removal was not told";
    EXPECT_EQ(removed.text, main.string() + " was removed by another program. Its tab is closed.");
    EXPECT_TRUE(gone) << "the tab did not go";
    EXPECT_LT(gap, kAnswerBound) << "the window waited for the read held by the disk";
    std::cout << "the window's longest wait as the tab went: " << gap.count() << " ms" << std::endl;
}

// The window is closed while the project's disk, which stalls, takes the result of a build the service has finished:
// the close waits for nothing. Once the disk answers, the studio gone, the build's request keeps the result in the
// project folder with what it shares, and ends by itself.
TEST_F(StalledDiskBesideTest, AQuitWhileABuildsResultIsKeptOnAStalledDiskWaitsForNothing) {
    ostrel_test::TempDir shared;
    ostrel_test::writeFile(shared.path() / "alpha" / "circuit" / "main.yml", kGroundedResistorCircuit);
    ostrel_test::HeldFolder share(shared.path());
    if (!share.whyNot().empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share.whyNot();
    }
    openAtStart({share.folder() / "alpha"});
    const auto polls = [this] {
        const auto requests = service->requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const auto& request) { return request.path == "/get_result.php"; });
    };

    bool keeping = false;
    Clock::time_point closing;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QtProjectTab* page = openProjectPage(builder, toolkit, "alpha");
        ASSERT_NE(page, nullptr) << "the project's page did not show";
        click(static_cast<QWidget*>(page->buildButton->getShowable()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return polls() > 0; }, kBuildTimeoutMs)) << "the build was not submitted";
        share.hold(kLongestHold);
        // Finished on the service: the next poll brings the result, which is kept on the held disk.
        service.advance(std::chrono::seconds(60));
        keeping = QTest::qWaitFor([&] { return statusOf(page).find("its files are being kept") != std::string::npos; },
                                  kTimeoutMs);
        closing = Clock::now();
    });
    const auto closed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closing);
    share.release();
    const bool ended = finishing_threads::joinWithin(std::chrono::milliseconds(kTimeoutMs));

    EXPECT_EQ(code, 0);
    ASSERT_TRUE(keeping) << "the build's result was not being kept as the window closed: nothing here tests it";
    EXPECT_LT(closed.count(), 5000) << "the close waited for the build's result kept on the held disk";
    EXPECT_TRUE(ended) << "the build's request did not end once the disk answered";
    EXPECT_TRUE(fs::is_regular_file(build_layout::imagePath((shared.path() / "alpha").string())))
        << "the result was not kept once the disk answered";
    std::cout << "the close took " << closed.count() << " ms" << std::endl;
}

} // namespace stalled_disk_beside
