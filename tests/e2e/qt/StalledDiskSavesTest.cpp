// Edits of a circuit whose project's disk stops answering, as a network share does (its folder seen through a
// pass-through file system whose daemon the test holds): each edit shows at once, the window keeps answering, the tab
// says that the disk does not answer, and the edits are written, in order, once it answers. Another program's change
// made meanwhile is kept, and a quit while edits wait names them and lets the user wait or quit without them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGraphicsView>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CircuitDriving.h"
#include "HeldShareStudio.h"
#include "MessageReading.h"
#include "StudioChild.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "app/saving/UnwrittenEditsAtQuit.h"
#include "app/tabs/ResourceTabController.h"
#include "editor/modes/MoveEditorController.h"
#include "editor/qt/painters/CanvasWidgetPainter.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/HeldFolder.h"
#include "support/TempDir.h"
#include "support/qt/WindowTicks.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "widgets/qt/tree/QtTreeWidget.h"

namespace stalled_disk_saves {

namespace fs = std::filesystem;
using namespace studio_test;
using Clock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 60000;
// The disk answers again after this at the latest: a window that waits on it is measured, not hung.
constexpr std::chrono::milliseconds kLongestHold{20000};
// What the window's longest wait is held to while the disk is held, as the other stalled-disk tests hold it.
constexpr std::chrono::milliseconds kAnswerBound{kLongestHold / 10};
// Where the child finds the project.
constexpr const char* kChildProject = "OSTREL_SAVES_TEST_PROJECT";

// The names of the parts on the circuit's board.
std::set<std::string> partsOf(QtCircuitTab* tab) {
    std::set<std::string> names;
    for (const auto& [key, widget] : tab->getGraphics()->getWidgets()) {
        names.insert(widget->getName());
    }
    return names;
}

// Selects a part with a click on it, as the user does: the pointer is put there first (the board reads it).
void select(QMainWindow& window, QtCircuitTab* tab, const std::string& name) {
    WidgetBase* widget = tab->getGraphics()->getWidgetByName(name);
    ASSERT_NE(widget, nullptr) << name;
    const auto& painter = dynamic_cast<const CanvasWidgetPainter&>(*widget->painter);
    QGraphicsView* view = tab->getBoard()->getView();
    ASSERT_NO_FATAL_FAILURE(pointerClick(window, view->viewport()->mapToGlobal(view->mapFromScene(
                                                     painter.getBoundary()->sceneBoundingRect().center()))));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* move = dynamic_cast<MoveEditorController*>(tab->getEditor()->getCurrentController());
            return move != nullptr && move->getSelection() == std::set<std::string>{name};
        },
        kTimeoutMs))
        << name << " was not selected";
}

// A key as the user presses it, to whatever has the focus of the window.
void press(QMainWindow& window, Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window.windowHandle(), pressed, modifiers);
    QApplication::processEvents();
}

// The shown box of that title; null when none shows.
QMessageBox* boxTitled(const std::string& title) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (box != nullptr && box->isVisible() && box->windowTitle().toStdString() == title) {
            return box;
        }
    }
    return nullptr;
}

// The button of the box with that text; null when there is none.
QAbstractButton* buttonOf(QMessageBox* box, const std::string& text) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text().toStdString() == text) {
            return button;
        }
    }
    return nullptr;
}

// Deletes the selected part, then closes the window as the user does; the question asked then, once it shows, else
// null.
QMessageBox* deleteAndClose(QMainWindow& window) {
    press(window, Qt::Key_Delete);
    window.close();
    QMessageBox* box = nullptr;
    (void)QTest::qWaitFor([&] { return (box = boxTitled(UnwrittenEditsAtQuit::kTitle)) != nullptr; }, kTimeoutMs);
    return box;
}

class StalledDiskSavesTest : public HeldShareStudioTest {
protected:
    // The circuit's file as another program reads it, beside the share.
    std::string onDisk() const { return ostrel_test::readFile(source.path() / "alpha" / "circuit" / "main.yml"); }
    static std::string stalledNote(const fs::path& alpha) {
        return "The disk of " + alpha.string() + ResourceTabController::kUnwrittenNote;
    }
};

// The main circuit of "alpha" opened from the explorer once the window shows, and the part selected unless none is
// named; null when either failed.
QtCircuitTab* openAndSelect(Builder& builder, QtUIBuilder& toolkit, const std::string& part) {
    QMainWindow& window = toolkit.getMainWindow();
    QtCircuitTab* tab = nullptr;
    EXPECT_TRUE(window_ticks::waitForPicture(window));
    openCircuit(builder, toolkit.getExplorerTree(), "alpha", "main", tab);
    if (tab != nullptr && !part.empty()) {
        select(window, tab, part);
    }
    return testing::Test::HasFatalFailure() ? nullptr : tab;
}

// The user deletes a selected part with the Delete key while the project's disk is held: the part is gone from the
// board at once and the window keeps answering; once the save has waited for the patience the tab says that the disk
// does not answer, and once it answers the file holds the edit and the note is gone.
TEST_F(StalledDiskSavesTest, ADeleteShowsAtOnceWhileTheDiskStallsAndIsWrittenOnceItAnswers) {
    const fs::path alpha = sharedProject(kGroundedResistorCircuit);
    if (alpha.empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share->whyNot();
    }
    const std::string note = stalledNote(alpha);
    std::chrono::milliseconds gap{};
    bool goneAtOnce = false;
    bool notedEarly = true;
    bool noteSeen = false;
    std::string heldFile;
    bool written = false;
    bool noteGone = false;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        QtCircuitTab* tab = openAndSelect(builder, toolkit, "R1");
        ASSERT_NE(tab, nullptr);

        share->hold(kLongestHold);
        {
            window_ticks::WindowTicks ticks;
            press(window, Qt::Key_Delete);
            goneAtOnce = partsOf(tab).count("R1") == 0;
            notedEarly = labelShown(window, note);
            noteSeen = QTest::qWaitFor([&] { return labelShown(window, note); }, kTimeoutMs);
            gap = ticks.longestGap();
        }
        heldFile = onDisk();
        keepPicture(window, "stalled-disk-save");
        share->release();
        written = QTest::qWaitFor([&] { return onDisk().find("R1") == std::string::npos; }, kTimeoutMs);
        noteGone = QTest::qWaitFor([&] { return !labelShown(window, note); }, kTimeoutMs);
        keepPicture(window, "stalled-disk-save-written");
    });

    EXPECT_EQ(code, 0);
    EXPECT_LT(gap, kAnswerBound) << "the window waited on the held disk";
    EXPECT_TRUE(goneAtOnce) << "the part stayed on the board until the disk answered";
    EXPECT_FALSE(notedEarly) << "the note came before the patience ran out";
    EXPECT_TRUE(noteSeen) << "the tab did not say that the disk does not answer";
    EXPECT_EQ(heldFile, kGroundedResistorCircuit) << "written while the disk was held";
    EXPECT_TRUE(written) << "the edit was not written once the disk answered";
    EXPECT_TRUE(noteGone) << "the note stayed after the edit was written";
    std::cout << "the window's longest wait from the key: " << gap.count() << " ms" << std::endl;
}

// Several edits while the disk is held (two deletes, then an undo of the second) are written in the order they were
// made, none taken for another program's change: the file ends with the last.
TEST_F(StalledDiskSavesTest, SeveralEditsWhileTheDiskStallsAreWrittenInOrder) {
    if (sharedProject(kGroundedResistorCircuit).empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share->whyNot();
    }
    std::set<std::string> parts;
    std::string file;
    bool told = true;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        QtCircuitTab* tab = openAndSelect(builder, toolkit, "");
        ASSERT_NE(tab, nullptr);
        share->hold(kLongestHold);
        ASSERT_NO_FATAL_FAILURE(select(window, tab, "R1"));
        press(window, Qt::Key_Delete);
        ASSERT_NO_FATAL_FAILURE(select(window, tab, "G1"));
        press(window, Qt::Key_Delete);
        press(window, Qt::Key_Z, Qt::ControlModifier);
        parts = partsOf(tab);
        ASSERT_EQ(onDisk(), kGroundedResistorCircuit) << "written while the disk was held";
        share->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !builder.getDocumentSaves().pending(); }, kTimeoutMs));
        file = onDisk();
        told = shown<QMessageBox>() != nullptr;
    });

    EXPECT_EQ(code, 0);
    EXPECT_EQ(parts, (std::set<std::string>{"G1", "G2"}));
    EXPECT_EQ(file.find("R1"), std::string::npos) << file;
    EXPECT_NE(file.find("G1"), std::string::npos) << "an earlier edit was written last: " << file;
    EXPECT_NE(file.find("G2"), std::string::npos) << file;
    EXPECT_FALSE(told) << "the tab's own saves were taken for another program's change";
}

// Another program rewrites the file while the save of a delete waits for the disk: once it answers, the save is refused
// at its look, nothing is written over the program's change, the user is told why, and the tab shows the file as the
// program left it.
TEST_F(StalledDiskSavesTest, AnotherProgramsChangeWhileTheSaveWaitsIsKeptAndTheTabShowsIt) {
    const fs::path alpha = sharedProject(kGroundedResistorCircuit);
    if (alpha.empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share->whyNot();
    }
    std::string theirs = kGroundedResistorCircuit;
    theirs.replace(theirs.find("Name: R1"), 8, "Name: R7");
    Told told;
    bool toldOnce = false;
    std::set<std::string> shownAfter;
    std::string file;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        QtCircuitTab* tab = openAndSelect(builder, toolkit, "R1");
        ASSERT_NE(tab, nullptr);
        share->hold(kLongestHold);
        press(window, Qt::Key_Delete);
        ASSERT_EQ(partsOf(tab).count("R1"), 0u);
        ostrel_test::writeFile(source.path() / "alpha" / "circuit" / "main.yml", theirs);
        share->release();
        toldOnce = readAndClose(told, kTimeoutMs, "stalled-disk-save-refused");
        QtCircuitTab* shownAnew = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                shownAnew = circuitTakingEdits(builder, {"projects", "alpha", "circuit", "main"});
                return shownAnew != nullptr && shownAnew != tab;
            },
            kTimeoutMs))
            << "the tab was not shown anew from the file";
        shownAfter = partsOf(shownAnew);
        file = onDisk();
        keepPicture(window, "stalled-disk-save-shown-anew");
    });

    EXPECT_EQ(code, 0);
    ASSERT_TRUE(toldOnce) << "the refusal was not told";
    EXPECT_EQ(told.title, "Cannot save");
    EXPECT_EQ(told.text, "Cannot save " + (alpha / "circuit" / "main.yml").string() +
                             ": another program changed the file after it was read here. Nothing was written, so its "
                             "change is kept. The tab now shows the file as it is: make the edit again there.");
    EXPECT_EQ(file, theirs) << "written over";
    EXPECT_EQ(shownAfter, (std::set<std::string>{"G1", "G2", "R7"}));
}

// The user closes the window while an edit waits for the held disk: a question names the circuit and its project's
// folder; a click on its wait keeps the studio open, which writes the edit once the disk answers and then ends by
// itself.
TEST_F(StalledDiskSavesTest, AQuitWhileAnEditWaitsAsksAndWaitingWritesItThenQuits) {
    const fs::path alpha = sharedProject(kGroundedResistorCircuit);
    if (alpha.empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share->whyNot();
    }
    std::string question;
    bool stayed = false;
    bool written = false;
    bool ended = false;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        QtCircuitTab* tab = openAndSelect(builder, toolkit, "R1");
        ASSERT_NE(tab, nullptr);
        share->hold(kLongestHold);
        QMessageBox* box = deleteAndClose(window);
        ASSERT_NE(box, nullptr) << "nothing was asked";
        question = box->text().toStdString();
        keepPicture(*box, "stalled-disk-save-quit");
        QAbstractButton* wait = buttonOf(box, UnwrittenEditsAtQuit::kWait);
        ASSERT_NE(wait, nullptr);
        click(wait);
        stayed = QTest::qWaitFor([&] { return boxTitled(UnwrittenEditsAtQuit::kTitle) == nullptr; }, kTimeoutMs) &&
                 window.isVisible();
        share->release();
        written = QTest::qWaitFor([&] { return onDisk().find("R1") == std::string::npos; }, kTimeoutMs);
        ended = QTest::qWaitFor([&] { return !window.isVisible(); }, kTimeoutMs);
    });

    EXPECT_EQ(code, 0);
    EXPECT_NE(question.find("The circuit \"main\" of the project \"alpha\", in " + alpha.string()), std::string::npos)
        << question;
    EXPECT_TRUE(stayed) << "the studio did not stay open to wait";
    EXPECT_TRUE(written) << "the edit was not written once the disk answered";
    EXPECT_TRUE(ended) << "the studio did not end once the edit was written";
}

// In the child: the circuit opened and a part selected; once the test holds the disk, the part is deleted and the
// window closed; the question names the circuit, and a click on its quit without the edit ends the studio as its
// program ends it.
[[noreturn]] void quitWithoutTheEdit(const fs::path& alpha) {
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        QtCircuitTab* tab = openAndSelect(builder, toolkit, "R1");
        ASSERT_NE(tab, nullptr);
        say("ready");
        ASSERT_TRUE(hear("held")) << "the test did not hold the disk";
        QMessageBox* box = deleteAndClose(window);
        ASSERT_NE(box, nullptr) << "nothing was asked";
        const std::string question = box->text().toStdString();
        ASSERT_NE(question.find("The circuit \"main\" of the project \"alpha\", in " + alpha.string()),
                  std::string::npos)
            << question;
        QAbstractButton* quit = buttonOf(box, UnwrittenEditsAtQuit::kQuitWithout);
        ASSERT_NE(quit, nullptr);
        say("quitting");
        click(quit);
    });
    endStudio(testing::Test::HasFailure() ? 1 : code);
}

// The user closes the window while an edit waits for the held disk, and chooses to quit without it: the program ends
// within about a second, and the file holds what it held, also once the disk answers again.
TEST_F(StalledDiskSavesTest, AQuitWithoutTheWaitingEditEndsTheStudioAtOnceAndWritesNothing) {
    if (const char* project = std::getenv(kChildProject)) {
        openAtStart({fs::path(project)});
        quitWithoutTheEdit(project);
    }
    const fs::path alpha = sharedProject(kGroundedResistorCircuit);
    if (alpha.empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share->whyNot();
    }
    StudioChild child({std::string(kChildProject) + "=" + alpha.string()});
    ASSERT_TRUE(child.spawned());
    ASSERT_TRUE(child.waitFor("ready", std::chrono::milliseconds(120000))) << child.said();
    share->hold(kLongestHold);
    child.tell("held");
    const bool quitting = child.waitFor("quitting", std::chrono::milliseconds(kTimeoutMs));
    const auto asked = Clock::now();
    const bool exited = child.exitedWithin(std::chrono::milliseconds(30000));
    const auto ended = Clock::now();
    share->release();
    const std::optional<int> status = child.endWithin(std::chrono::milliseconds(30000));
    ASSERT_TRUE(quitting) << child.said();
    ASSERT_TRUE(exited) << "the studio did not end: " << child.said();
    ASSERT_TRUE(status.has_value()) << "the studio was not let go once the disk answered: " << child.said();
    EXPECT_EQ(*status, 0) << child.said();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(ended - asked);
    // Half a second for the thread left on the disk, and the window's own end.
    EXPECT_LT(took, std::chrono::milliseconds(2000)) << "from the click to the end of the program";
    // The share answers again: whatever was asked of it by the studio's end has been answered.
    ASSERT_TRUE(fs::exists(alpha / "circuit" / "main.yml"));
    EXPECT_EQ(onDisk(), kGroundedResistorCircuit) << "the edit was written all the same";
    std::cout << "the quit took " << took.count() << " ms" << std::endl;
}

} // namespace stalled_disk_saves
