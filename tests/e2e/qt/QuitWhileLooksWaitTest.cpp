// The studio quits while what it asked of a project's disk waits for the disk: the read of a page's circuits on a disk
// that does not answer, an explorer open held in the file's open. The program ends within about a second whatever the
// disk does, and what still reads once the disk answers reads with what it shares, never with what the studio let go.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BuildingStudio.h"
#include "CircuitDriving.h"
#include "StudioChild.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "app/NavigationService.h"
#include "core/system/FinishingThreads.h"
#include "project/ProjectService.h"
#include "support/DiskGate.h"
#include "support/FileClock.h"
#include "support/HeldFolder.h"
#include "support/HeldOpens.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "tabs/circuit/CircuitToolBarButtons.h"
#include "tabs/qt/circuit/CircuitToolBarController.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "tabs/qt/project/QtProjectTab.h"
#include "widgets/qt/tree/QtTreeWidget.h"

namespace quit_while_looks_wait {

namespace fs = std::filesystem;
using namespace studio_test;
using Clock = std::chrono::steady_clock;

// Where the child finds the project and its settings.
constexpr const char* kChildProject = "OSTREL_QUIT_LOOKS_PROJECT";
constexpr const char* kChildSettings = "OSTREL_QUIT_LOOKS_SETTINGS";
// The held disk answers again after this at the latest: a quit that waits for it is measured, not hung.
constexpr std::chrono::milliseconds kLongestHold{120000};
constexpr std::chrono::milliseconds kChildBound{120000};

// A circuit the studio cannot read: left out of the project's spec, and read again each time the page shows (it may
// have been mended meanwhile).
const char* const kBrokenCircuit = "is_main: false\nwidgets: [\n";

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// A child that runs the studio on the project, its settings in `configHome` opening the project at the start.
StudioChild childOn(const fs::path& project, const fs::path& configHome) {
    ostrel_test::writeFile(ostrel_test::studioSettingsFile(configHome), ostrel_test::studioSettings({project}));
    return StudioChild(
        {std::string(kChildProject) + "=" + project.string(), std::string(kChildSettings) + "=" + configHome.string()});
}

// Why the opens of the folder's files cannot be held here; empty when they can.
std::string whyOpensCannotBeHeld(const fs::path& folder) {
    const ostrel_test::HeldOpens probe(
        folder, [](const std::string&) { return false; }, [] {});
    return probe.whyNot();
}

// The project's page, shown once its circuits are being read: null when it did not show so.
QtProjectTab* pageReading(Builder& builder, QtUIBuilder& toolkit, const std::string& project) {
    QtProjectTab* page = openProjectPage(builder, toolkit, project);
    const bool reading =
        page != nullptr &&
        QTest::qWaitFor(
            [&] { return page->analogOutValue->label->text().toStdString() == QtProjectTab::kReadingCircuits; },
            kDrivingTimeoutMs);
    keepPicture(toolkit.getMainWindow(), "quit-while-page-reads");
    return reading ? page : nullptr;
}

// In the child: the project is listed, and its page, shown once, has its circuits read, one left out; the user opens a
// circuit, and once the test has stalled its disk, shows the project's page again, which has the circuits read again
// on a worker (the one left out may have been mended), and the worker waits for the disk; the user closes the window.
[[noreturn]] void runPageChild(const fs::path& project) {
    const std::string name = project.filename().string();
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        ASSERT_NE(showRow(toolkit.getExplorerTree(), {"root", "projects", name}), nullptr)
            << "the project is not listed";
        // A project listed in the settings opens without showing its page: the user shows it.
        ASSERT_NE(openProjectPage(builder, toolkit, name), nullptr) << "the project's page did not show";
        // The page has taken its read in: it names the circuit left out.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto* page = dynamic_cast<QtProjectTab*>(
                    builder.getNavigationService().getTabCache().get({"projects", name}).get());
                return page != nullptr &&
                       std::any_of(page->circuitNoteLines.begin(), page->circuitNoteLines.end(), [](const auto& line) {
                           return line->label->text().toStdString().rfind("Left out: broken", 0) == 0;
                       });
            },
            kDrivingTimeoutMs))
            << "the circuits were not read at the start";
        QtCircuitTab* circuit = nullptr;
        ASSERT_NO_FATAL_FAILURE(openCircuit(builder, toolkit.getExplorerTree(), name, "main", circuit));
        say("listed");
        ASSERT_TRUE(hear("held")) << "the test did not stall the disk";
        ASSERT_NE(pageReading(builder, toolkit, name), nullptr) << "the page does not read the circuits";
        say("closing");
    });
    endStudio(testing::Test::HasFailure() ? 1 : code);
}

// The project's page reads its circuits on a worker while the project's disk stops answering for good (a network share
// whose server has gone): the user closes the window, and the program ends within about a second. Before, the page's
// close joined the worker, and the quit waited for as long as the disk did.
TEST(QuitWhileLooksWait, TheStudioEndsWithinASecondWhileAPagesCircuitsWaitForTheDisk) {
    if (const char* project = std::getenv(kChildProject)) {
        setenv("XDG_CONFIG_HOME", std::getenv(kChildSettings), 1);
        runPageChild(project);
    }
    ostrel_test::TempDir shared;
    ostrel_test::writeFile(shared.path() / "alpha" / "circuit" / "main.yml", kGroundedResistorCircuit);
    ostrel_test::writeFile(shared.path() / "alpha" / "circuit" / "broken.yml", kBrokenCircuit);
    ostrel_test::HeldFolder share(shared.path());
    if (!share.whyNot().empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share.whyNot();
    }
    const fs::path alpha = share.folder() / "alpha";
    ostrel_test::TempDir configHome;
    StudioChild child = childOn(alpha, configHome.path());
    ASSERT_TRUE(child.spawned());
    ASSERT_TRUE(child.waitFor("listed", kChildBound)) << child.said();
    share.hold(kLongestHold);
    child.tell("held");
    const bool closing = child.waitFor("closing", kChildBound);
    const auto closed = Clock::now();
    const bool exited = child.exitedWithin(std::chrono::milliseconds(30000));
    const auto quit = since(closed);
    share.release();
    const std::optional<int> status = child.endWithin(std::chrono::milliseconds(30000));

    ASSERT_TRUE(closing) << "the page did not read while the disk stalled: " << child.said();
    ASSERT_TRUE(exited) << "the studio did not end within 30 s of its window's close: " << child.said();
    ASSERT_TRUE(status.has_value()) << "the studio was not let go once the disk answered: " << child.said();
    EXPECT_EQ(*status, 0) << child.said();
    // Half a second for the threads still waiting, and the window's own close: about a second.
    EXPECT_LT(quit.count(), 5000) << "from the window's close to the end of the program";
    std::cout << "the quit took " << quit.count() << " ms" << std::endl;
}

// In the child: once the circuits have been read at the start, the user double-clicks the circuit, whose file's open
// the disk holds, and closes the window; once the studio has let everything go, the disk answers, and the look that
// waited reads the file to its end.
[[noreturn]] void runOpenChild(const fs::path& project) {
    const std::string name = project.filename().string();
    auto disk = std::make_shared<ostrel_test::DiskGate>(kLongestHold);
    std::unique_ptr<ostrel_test::HeldOpens> held;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", name}, "circuit"));
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", name, "circuit"}, "main"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return builder.getProjectService().keptProjectSpec({"projects", name}) != nullptr;
            },
            kDrivingTimeoutMs))
            << "the circuits were not read at the start";
        held = std::make_unique<ostrel_test::HeldOpens>(
            project / "circuit", [](const std::string& file) { return file == "main.yml"; }, [disk] { disk->pass(); });
        ASSERT_TRUE(held->whyNot().empty()) << held->whyNot();
        QLabel* row = rowName(explorer, {"root", "projects", name, "circuit", "main"});
        ASSERT_NE(row, nullptr);
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, inWindow(row, row->rect().center()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return held->held() == 1; }, kDrivingTimeoutMs))
            << "the circuit's file was not opened";
        say("closing");
    });
    // The studio has let go of all it made: the disk answers only now.
    disk->open();
    say(finishing_threads::joinWithin(std::chrono::milliseconds(60000)) ? "looked" : "still looking");
    endStudio(testing::Test::HasFailure() ? 1 : code);
}

// The user opens a circuit from the explorer and closes the window while the file's open waits for the disk, which
// answers once the studio has let its services go: the look that waited reads the file with what it shares, and the
// program ends as ever. Before, that look read through the project service the studio had freed (under the memory
// checker: reads of freed memory; without it, "Error loading resource" or worse).
TEST(QuitWhileLooksWait, AnOpenThatWaitedForTheDiskReadsNothingTheStudioLetGo) {
    if (const char* project = std::getenv(kChildProject)) {
        setenv("XDG_CONFIG_HOME", std::getenv(kChildSettings), 1);
        runOpenChild(project);
    }
    ostrel_test::TempDir projects;
    const fs::path alpha = projects.path() / "alpha";
    ostrel_test::writeFile(alpha / "circuit" / "main.yml", kGroundedResistorCircuit);
    if (const std::string why = whyOpensCannotBeHeld(alpha / "circuit"); !why.empty()) {
        GTEST_SKIP() << why;
    }
    ostrel_test::TempDir configHome;
    StudioChild child = childOn(alpha, configHome.path());
    ASSERT_TRUE(child.spawned());
    const bool closing = child.waitFor("closing", kChildBound);
    const bool looked = closing && child.waitFor("looked", kChildBound);
    const std::optional<int> status = child.endWithin(std::chrono::milliseconds(30000));

    ASSERT_TRUE(closing) << "the open did not wait for the disk: " << child.said();
    EXPECT_TRUE(looked) << "the look that waited did not end once the disk answered: " << child.said();
    ASSERT_TRUE(status.has_value()) << "the studio did not end: " << child.said();
    EXPECT_EQ(*status, 0) << child.said();
}

// In the child: the circuit with a Verilog block is shown, its source read; another program changes the source, and
// the user presses Verify, which has the source read again: the disk holds that read's open of it. The user closes the
// window; the disk answers only once the studio has gone.
[[noreturn]] void runBlockChild(const fs::path& project) {
    const std::string name = project.filename().string();
    auto disk = std::make_shared<ostrel_test::DiskGate>(kLongestHold);
    std::unique_ptr<ostrel_test::HeldOpens> held;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QtCircuitTab* tab = nullptr;
        ASSERT_NO_FATAL_FAILURE(openCircuit(builder, toolkit.getExplorerTree(), name, "main", tab));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !tab->getGraphics()->getBlockReadings().readsAny(); }, kDrivingTimeoutMs))
            << "the block's source was not read";
        ASSERT_TRUE(ostrel_test::awaitFileClockPast(project / "filter.v"));
        ostrel_test::writeFile(project / "filter.v", "module filter(input a, output b);\nendmodule\n");
        held = std::make_unique<ostrel_test::HeldOpens>(
            project, [](const std::string& file) { return file == "filter.v"; }, [disk] { disk->pass(); });
        ASSERT_TRUE(held->whyNot().empty()) << held->whyNot();
        click(static_cast<QWidget*>(tab->getToolBarController()->item(circuit_toolbar::Verify).getShowable()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return held->held() == 1; }, kDrivingTimeoutMs))
            << "the block's source was not read again";
        say("closing");
    });
    disk->open();
    endStudio(testing::Test::HasFailure() ? 1 : code);
}

// A circuit's block has its source read again while the disk holds the read (another program changed the source, and
// the user pressed Verify): the user closes the window, and the program ends within about a second. Before, the end of
// the application waited for the readings' pool, and so for the disk.
TEST(QuitWhileLooksWait, TheStudioEndsWithinASecondWhileABlocksSourceWaitsForTheDisk) {
    if (const char* project = std::getenv(kChildProject)) {
        setenv("XDG_CONFIG_HOME", std::getenv(kChildSettings), 1);
        runBlockChild(project);
    }
    ostrel_test::TempDir projects;
    const fs::path alpha = projects.path() / "alpha";
    ostrel_test::writeFile(alpha / "circuit" / "main.yml", circuitWithBlockSource("filter.v"));
    ostrel_test::writeFile(alpha / "filter.v", "module filter(input a);\nendmodule\n");
    if (const std::string why = whyOpensCannotBeHeld(alpha); !why.empty()) {
        GTEST_SKIP() << why;
    }
    ostrel_test::TempDir configHome;
    StudioChild child = childOn(alpha, configHome.path());
    ASSERT_TRUE(child.spawned());
    const bool closing = child.waitFor("closing", kChildBound);
    const auto closed = Clock::now();
    const std::optional<int> status = child.endWithin(std::chrono::milliseconds(30000));
    const auto quit = since(closed);

    ASSERT_TRUE(closing) << "the source's read did not wait for the disk: " << child.said();
    ASSERT_TRUE(status.has_value()) << "the studio did not end within 30 s of its window's close: " << child.said();
    EXPECT_EQ(*status, 0) << child.said();
    EXPECT_LT(quit.count(), 5000) << "from the window's close to the end of the program";
    std::cout << "the quit took " << quit.count() << " ms" << std::endl;
}

} // namespace quit_while_looks_wait
