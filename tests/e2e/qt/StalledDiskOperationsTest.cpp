#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StudioDriving.h"
#include "StudioRun.h"
#include "app/NavigationService.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/HeldFolder.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "support/qt/WindowTicks.h"
#include "ui/tabs/WelcomeTab.h"
#include "widgets/qt/tree/ItemTreeNodeGraphics.h"
#include "widgets/qt/tree/QtTreeWidget.h"

// What the user does to a project's files from the explorer's menus, and a project's opening, while the project's disk
// stops answering as a network share does (its folder seen through a pass-through file system whose daemon the test
// holds): the window keeps answering, the page says that the disk does not answer and what is done once it does, and
// once it answers the operation ends as ever. A project on a disk that answers is not held by it meanwhile.

namespace stalled_disk_operations {

namespace fs = std::filesystem;
using namespace studio_test;

constexpr int kTimeoutMs = 60000;
// The disk answers again after this at the latest: a window that waits on it is measured, not hung.
constexpr std::chrono::milliseconds kLongestHold{20000};
// What the window's longest wait is held to while the disk is held, as the other stalled-disk tests hold it: a look at
// the held disk waits until the hold ends, many seconds after the measured stretch began.
constexpr std::chrono::milliseconds kAnswerBound{kLongestHold / 10};

const char* const kCircuit = "is_main: true\nwidgets:\n  []\n";

// A visible label of the window whose text holds `part`.
bool labelShown(QWidget& window, const std::string& part) {
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().toStdString().find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class StalledDiskOperationsTest : public testing::Test {
protected:
    StalledDiskOperationsTest() { setenv("XDG_CONFIG_HOME", configHome.str().c_str(), 1); }

    // "alpha" with its circuit "main" seen through a share that can be held, and "beta" on a disk that answers, both
    // opened at start; false, with why in `share->whyNot()`, where no such share can be had.
    bool twoProjects() {
        ostrel_test::writeFile(source / "alpha" / "circuit" / "main.yml", kCircuit);
        ostrel_test::writeFile(local / "beta" / "circuit" / "main.yml", kCircuit);
        share = std::make_unique<ostrel_test::HeldFolder>(source.path());
        if (!share->whyNot().empty()) {
            return false;
        }
        alpha = share->folder() / "alpha";
        ostrel_test::writeFile(ostrel_test::studioSettingsFile(configHome.path()),
                               ostrel_test::studioSettings({alpha, local / "beta"}));
        return true;
    }

    std::string stalledNote(const std::string& what) const {
        return "The disk of " + alpha.string() + " does not answer: " + what;
    }

    // Types the new name into the row's name field, as the menu's Rename opens it, and confirms it.
    static void typeName(QtTreeWidget& explorer, const std::vector<std::string>& row, const std::string& name) {
        auto* graphics = dynamic_cast<ItemTreeNodeGraphics*>(explorer.findNodeById(row)->graphics.get());
        ASSERT_NE(graphics, nullptr);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return graphics->renameEntry && graphics->renameEntry->isVisible(); }, kTimeoutMs))
            << "the name did not become a field";
        key(graphics->renameEntry, Qt::Key_A, Qt::ControlModifier);
        type(graphics->renameEntry, name);
        key(graphics->renameEntry, Qt::Key_Return);
    }

    ostrel_test::TempDir configHome;
    ostrel_test::TempDir source;
    ostrel_test::TempDir local;
    std::unique_ptr<ostrel_test::HeldFolder> share;
    fs::path alpha;
};

// Each of the explorer's file operations, chosen from the real menu of its row while the project's disk is held.
TEST_F(StalledDiskOperationsTest, AFileOperationWaitsForTheStalledDiskWithoutTheWindowSaysSoThenEndsAsEver) {
    const std::vector<std::string> circuits{"root", "projects", "alpha", "circuit"};
    const std::vector<std::string> main{"root", "projects", "alpha", "circuit", "main"};
    const auto row = [&](const std::string& name) {
        return std::vector<std::string>{"root", "projects", "alpha", "circuit", name};
    };
    const auto tabOf = [](const std::string& name) {
        return std::vector<std::string>{"projects", "alpha", "circuit", name};
    };
    struct Case {
        const char* entry;
        std::vector<std::string> menuOf;
        const char* typed;
        std::string note;
        // Whether the row and the tab show the operation done.
        std::function<bool(QtTreeWidget&, NavigationService&)> done;
        // What the files hold then.
        std::function<void()> files;
    };
    const std::vector<Case> cases = {
        {"New Circuit", circuits, "", "a new circuit is made once it answers.",
         [&](QtTreeWidget& explorer, NavigationService& navigation) {
             return rowName(explorer, row("circuit")) != nullptr && navigation.getCurrentPath() == tabOf("circuit");
         },
         [&] { EXPECT_TRUE(fs::is_regular_file(source / "alpha" / "circuit" / "circuit.yml")); }},
        {"Rename", main, "top", "the circuit \"main\" is renamed \"top\" once it answers.",
         [&](QtTreeWidget& explorer, NavigationService& navigation) {
             return rowName(explorer, row("top")) != nullptr && rowName(explorer, main) == nullptr &&
                    navigation.getCurrentPath() == tabOf("top");
         },
         [&] {
             EXPECT_EQ(ostrel_test::readFile(source / "alpha" / "circuit" / "top.yml"), kCircuit);
             EXPECT_FALSE(fs::exists(source / "alpha" / "circuit" / "main.yml"));
         }},
        {"Duplicate", main, "", "the copy of the circuit \"main\" is made once it answers.",
         [&](QtTreeWidget& explorer, NavigationService&) { return rowName(explorer, row("main1")) != nullptr; },
         [&] { EXPECT_EQ(ostrel_test::readFile(source / "alpha" / "circuit" / "main1.yml"), kCircuit); }},
        {"Remove", main, "", "the circuit \"main\" is removed once it answers.",
         [&](QtTreeWidget& explorer, NavigationService& navigation) {
             return rowName(explorer, main) == nullptr &&
                    navigation.getCurrentPath() == std::vector<std::string>{"projects", "alpha", "circuit"};
         },
         [&] { EXPECT_FALSE(fs::exists(source / "alpha" / "circuit" / "main.yml")); }},
    };
    if (!twoProjects()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share->whyNot();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Each from the project as it was.
        fs::remove_all(source / "alpha" / "circuit");
        ostrel_test::writeFile(source / "alpha" / "circuit" / "main.yml", kCircuit);
        std::chrono::milliseconds gap{};
        bool noteSeen = false;
        bool doneEarly = true;
        bool doneAfter = false;
        bool noteGone = false;
        const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
            QMainWindow& window = toolkit.getMainWindow();
            ASSERT_TRUE(window_ticks::waitForPicture(window));
            QtTreeWidget& explorer = toolkit.getExplorerTree();
            NavigationService& navigation = builder.getNavigationService();
            ASSERT_NE(showRow(explorer, main), nullptr);

            share->hold(kLongestHold);
            {
                window_ticks::WindowTicks ticks;
                ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(explorer, c.menuOf, c.entry));
                if (*c.typed != '\0') {
                    ASSERT_NO_FATAL_FAILURE(typeName(explorer, main, c.typed));
                }
                noteSeen = QTest::qWaitFor([&] { return labelShown(window, stalledNote(c.note)); }, kTimeoutMs);
                gap = ticks.longestGap();
            }
            doneEarly = c.done(explorer, navigation);
            keepPicture(window, std::string("stalled-disk-") + c.entry);
            share->release();
            doneAfter = QTest::qWaitFor([&] { return c.done(explorer, navigation); }, kTimeoutMs);
            // The explorer's own round may list a copy before the operation's answer comes in and takes the note away.
            noteGone = QTest::qWaitFor([&] { return !labelShown(window, stalledNote("")); }, kTimeoutMs);
            keepPicture(window, std::string("stalled-disk-") + c.entry + "-answered");
        });
        c.files();
        EXPECT_EQ(code, 0);
        EXPECT_LT(gap, kAnswerBound) << "the window waited on the held disk";
        EXPECT_TRUE(noteSeen) << "the page did not say that the disk does not answer";
        EXPECT_FALSE(doneEarly) << "the operation showed done before its disk answered";
        EXPECT_TRUE(doneAfter) << "the operation did not end as ever once its disk answered";
        EXPECT_TRUE(noteGone) << "the note stayed after the disk answered";
    }
}

// An operation on "alpha", whose disk is held, holds nothing of "beta": a new circuit there is made and opens at once.
TEST_F(StalledDiskOperationsTest, AProjectOnADiskThatAnswersIsNotHeldByAnOperationOnAnothersStalledDisk) {
    if (!twoProjects()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share->whyNot();
    }
    const std::vector<std::string> main{"root", "projects", "alpha", "circuit", "main"};
    const std::vector<std::string> made{"root", "projects", "beta", "circuit", "circuit"};
    std::chrono::milliseconds gap{};
    bool madeWhileHeld = false;
    bool openedWhileHeld = false;
    bool alphaWaited = false;
    bool alphaAfter = false;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        ASSERT_TRUE(window_ticks::waitForPicture(window));
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        ASSERT_NE(showRow(explorer, main), nullptr);
        ASSERT_NE(showRow(explorer, {"root", "projects", "beta", "circuit", "main"}), nullptr);

        share->hold(kLongestHold);
        window_ticks::WindowTicks ticks;
        ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(explorer, main, "Remove"));
        ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(explorer, {"root", "projects", "beta", "circuit"}, "New Circuit"));
        madeWhileHeld = QTest::qWaitFor([&] { return rowName(explorer, made) != nullptr; }, kTimeoutMs);
        openedWhileHeld = QTest::qWaitFor(
            [&] {
                return builder.getNavigationService().getCurrentPath() ==
                       std::vector<std::string>{"projects", "beta", "circuit", "circuit"};
            },
            kTimeoutMs);
        gap = ticks.longestGap();
        alphaWaited = rowName(explorer, main) != nullptr && fs::exists(source / "alpha" / "circuit" / "main.yml");
        keepPicture(window, "stalled-disk-other-project");
        share->release();
        alphaAfter = QTest::qWaitFor([&] { return rowName(explorer, main) == nullptr; }, kTimeoutMs);
    });
    EXPECT_EQ(code, 0);
    EXPECT_LT(gap, kAnswerBound) << "the window waited on the held disk";
    EXPECT_TRUE(madeWhileHeld) << "beta's new circuit waited for alpha's disk";
    EXPECT_TRUE(openedWhileHeld) << "beta's new circuit did not open while alpha's disk was held";
    EXPECT_TRUE(fs::is_regular_file(local / "beta" / "circuit" / "circuit.yml"));
    EXPECT_TRUE(alphaWaited) << "alpha's removal did not wait for its disk";
    EXPECT_TRUE(alphaAfter) << "alpha's removal did not end once its disk answered";
    EXPECT_FALSE(fs::exists(source / "alpha" / "circuit" / "main.yml"));
}

// A project the settings list, on a disk that does not answer as the studio starts: the window shows and answers, the
// page says the project opens once its disk answers, and it does.
TEST_F(StalledDiskOperationsTest, AProjectOpenedOnAStalledDiskOpensOnceItAnswersWithoutTheWindow) {
    if (!twoProjects()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share->whyNot();
    }
    const std::string note = stalledNote("the project \"alpha\" opens once it answers.");
    std::chrono::milliseconds gap{};
    bool noteSeen = false;
    bool listedEarly = true;
    bool betaListed = false;
    bool listedAfter = false;
    bool welcomeAfter = false;
    share->hold(kLongestHold);
    const int code = runStudioUntil([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        fitToScreen(window, QSize(1600, 1000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, kTimeoutMs));
        ASSERT_TRUE(window_ticks::waitForPicture(window));
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        {
            window_ticks::WindowTicks ticks;
            betaListed = QTest::qWaitFor([&] { return rowName(explorer, {"root", "projects", "beta"}); }, kTimeoutMs);
            noteSeen = QTest::qWaitFor([&] { return labelShown(window, note); }, kTimeoutMs);
            gap = ticks.longestGap();
        }
        listedEarly = rowName(explorer, {"root", "projects", "alpha"}) != nullptr;
        keepPicture(window, "stalled-disk-opening");
        share->release();
        listedAfter = QTest::qWaitFor([&] { return rowName(explorer, {"root", "projects", "alpha"}); }, kTimeoutMs);
        std::shared_ptr<WelcomeTab> welcome = builder.getWelcomeTab();
        welcomeAfter = QTest::qWaitFor(
            [&] { return !labelShown(window, note) && static_cast<QWidget*>(welcome->getShowable())->isVisible(); },
            kTimeoutMs);
        keepPicture(window, "stalled-disk-opened-project");
    });
    EXPECT_EQ(code, 0);
    EXPECT_LT(gap, kAnswerBound) << "the window waited on the held disk";
    EXPECT_TRUE(betaListed) << "the project on the disk that answers waited";
    EXPECT_TRUE(noteSeen) << "nothing said why the project did not open";
    EXPECT_FALSE(listedEarly) << "the project was listed before its disk answered";
    EXPECT_TRUE(listedAfter) << "the project did not open once its disk answered";
    EXPECT_TRUE(welcomeAfter) << "the welcome page did not come back once the project opened";
}

} // namespace stalled_disk_operations
