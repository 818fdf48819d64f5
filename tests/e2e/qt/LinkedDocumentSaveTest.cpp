/*
 * Runs the whole studio on a temporary project whose circuit is a symbolic link, places a ground
 * on its board and answers the message box that follows. The files, the link and the settings are
 * made before the studio starts, and the fixture has by then pointed the configuration folder at a
 * temporary one. The driving lambda only gathers what the window showed into variables outside it;
 * the expectations on those and on the disk come after the studio has returned.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsView>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CircuitDriving.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "app/NavigationService.h"
#include "editor/qt/CustomGraphicsView.h"
#include "editor/qt/DesignBoardCanvas.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "studio/qt/StudioMain.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "tabs/circuit/CircuitToolBarButtons.h"
#include "tabs/qt/circuit/CircuitToolBarController.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "widgets/qt/tree/QtTreeWidget.h"

// A project received from someone else holds, at a circuit's name, a link to a file of the user's outside it. The
// circuit opens (it is read through the link), but an edit is never saved through the link: the studio says which
// link it refused, and the user's file and the link stay as they were.

namespace linked_document_save {

namespace fs = std::filesystem;
using namespace studio_test;

constexpr int kTimeoutMs = 30000;

bool waitFor(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

class LinkedDocumentSaveTest : public testing::Test {
protected:
    // The members are built before this body runs, so the folder's path is ready here. The 1
    // replaces a value already set, which keeps the user's own settings out of the run.
    LinkedDocumentSaveTest() { setenv("XDG_CONFIG_HOME", configHome.str().c_str(), 1); }

    ostrel_test::TempDir configHome;
    ostrel_test::TempDir place;
};

TEST_F(LinkedDocumentSaveTest, AnEditOfACircuitLinkedOutsideTheProjectIsNotSavedThroughTheLink) {
    const fs::path outside = place / "home" / "notes.yml";
    ostrel_test::writeFile(outside, kEmptyCircuit);
    const fs::path alpha = place / "received" / "alpha";
    const fs::path circuit = alpha / "circuit" / "main.yml";
    // create_symlink makes no parent folders, so the circuit's folder has to exist first.
    fs::create_directories(circuit.parent_path());
    fs::create_symlink(outside, circuit);
    ostrel_test::writeFile(ostrel_test::studioSettingsFile(configHome.path()), ostrel_test::studioSettings({alpha}));
    // Taken once the linked file exists and before the studio runs, so a file left beside it would
    // show up as well as a change to it.
    const auto homeBefore = ostrel_test::entriesBelow(place / "home");

    std::string title;
    std::string text;
    // Starts as the failing value: an assertion that fails in the lambda leaves only the lambda,
    // and the expectations below still run.
    bool groundShownAfter = true;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        QtCircuitTab* tab = nullptr;
        ASSERT_NO_FATAL_FAILURE(openCircuit(builder, explorer, "alpha", "main", tab));
        QGraphicsScene* scene = tab->getBoard()->getView()->scene();
        const auto itemsBefore = scene->items().size();

        // A ground placed from the tool bar: the edit the studio saves at once.
        auto* ground = static_cast<QWidget*>(tab->getToolBarController()->item(circuit_toolbar::Ground).getShowable());
        QWidget* board = tab->getBoard()->getView()->viewport();
        // Each poll looks at the cursor before it clicks, so once placing has begun the button is
        // not clicked again.
        ASSERT_TRUE(waitFor([&] {
            if (board->cursor().shape() == Qt::CrossCursor) {
                return true;
            }
            click(ground);
            return false;
        })) << "the ground did not start placing";
        ASSERT_NO_FATAL_FAILURE(boardClick(window, tab->getBoard()));

        QMessageBox* box = nullptr;
        ASSERT_TRUE(waitFor([&] { return (box = shown<QMessageBox>()) != nullptr; }))
            << "nothing was said about the save";
        title = box->windowTitle().toStdString();
        text = box->text().toStdString();
        keepPicture(*box, "linked-save-refusal");
        // The box may be deleted as it closes; the guarded pointer then turns null, which the wait
        // below tests before it asks for visibility.
        QPointer<QMessageBox> open(box);
        ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
        click(box->button(QMessageBox::Ok));
        ASSERT_TRUE(waitFor([&] { return open.isNull() || !open->isVisible(); }));
        // The board shows what the file holds again: the refused ground is gone.
        groundShownAfter = !waitFor([&] { return scene->items().size() == itemsBefore; });
        keepPicture(window, "linked-save-after");
    });

    EXPECT_EQ(code, 0);
    EXPECT_EQ(title, "Cannot save");
    EXPECT_EQ(text, "Could not write " + circuit.string() + ": " + circuit.string() + " is a link to " +
                        outside.string() +
                        "; nothing is written through it or over it. The file keeps its previous content. Replace the "
                        "link by a copy of the file to edit it here. The change was undone: the tab shows what the "
                        "file holds.");
    EXPECT_FALSE(groundShownAfter);
    EXPECT_EQ(ostrel_test::readFile(outside), kEmptyCircuit);
    EXPECT_EQ(ostrel_test::entriesBelow(place / "home"), homeBefore);
    // Fatal, because read_symlink throws on a path that is not a link.
    ASSERT_TRUE(fs::is_symlink(circuit));
    EXPECT_EQ(fs::read_symlink(circuit), outside);
    // One entry, the link itself: a temporary file left by the refused save would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(circuit.parent_path()), fs::directory_iterator()), 1);
}

} // namespace linked_document_save
