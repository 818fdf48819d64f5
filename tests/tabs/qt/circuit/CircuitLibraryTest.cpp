/*
 * Shows a real CircuitLibrary on screen, clicks its rows and checks the tree it builds, the editor
 * states it asks for and what is left once it is destroyed. The fixture's callback appends each
 * asked state to a list, which a test compares as a whole. Folds run on a clock that moves only
 * when a test advances it, so a test advances it after show() and before it relies on hidden rows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "model/catalogue/CircuitItemsSpec.h"
#include "tabs/qt/circuit/CircuitLibrary.h"
#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/tree/ItemTreeNodeGraphics.h"

namespace {

using ostrel_test::ThemedClockManager;

// The library as the circuit tab shows it: a child of the board row, on screen, with a catalogue and an editor
// that notes every state it is asked for.
class CircuitLibraryTest : public testing::Test {
protected:
    CircuitLibraryTest() {
        boardRow.resize(40 * assets.getmPx(), 70 * assets.getmPx());
        QWidget* panel = static_cast<QWidget*>(library.getShowable());
        // Parented before the row is first shown, so the panel comes up with it; a child given to
        // a parent already on screen stays hidden until shown itself.
        panel->setParent(&boardRow);
        panel->move(0, 0);
    }

    void show() {
        boardRow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&boardRow));
    }

    TreeNode* folder(const std::string& name) { return library.tree->findNodeById({"root", name}); }
    // The path runs from the root down, and a type the folder does not hold gives null, which the
    // checks for Ground and Label rely on.
    TreeNode* component(const std::string& folderName, const std::string& type) {
        return library.tree->findNodeById({"root", folderName, type});
    }
    static ItemTreeNodeGraphics* rowOf(TreeNode* node) {
        return dynamic_cast<ItemTreeNodeGraphics*>(node->graphics.get());
    }
    // A row in a folder still folded fails the visibility check. A failed ASSERT leaves only this
    // helper, so the test is marked failed but goes on to its next step.
    void click(TreeNode* node) {
        ASSERT_NE(node, nullptr);
        auto* row = static_cast<QWidget*>(node->graphics->getShowable());
        ASSERT_TRUE(row->isVisible());
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    }

    ThemedClockManager assets;
    const CircuitItemsSpec catalogue;
    std::vector<EditorState> asked;
    QWidget boardRow;
    // Declared last and so destroyed first: its callback writes to asked, which has to outlive it.
    CircuitLibrary library{[this](EditorState state) { asked.push_back(state); }, assets, catalogue};
};

TEST_F(CircuitLibraryTest, APanelOfEightFoldedFoldersWithASeparatorEdge) {
    const int mPx = assets.getmPx();
    QWidget* panel = static_cast<QWidget*>(library.getShowable());
    EXPECT_EQ(panel->size(), QSize(30 * mPx, 2000 * mPx));
    EXPECT_EQ(library.inner->size(), QSize(30 * mPx - 1, 2000 * mPx - 1));
    EXPECT_EQ(panel->objectName(), "CircuitLibMainWidget");
    // The rule selects by the object name checked above, so the border stays off the child
    // widgets; name and rule have to change together.
    EXPECT_EQ(panel->styleSheet().toStdString(),
              "#CircuitLibMainWidget {border-right: 10px solid " + assets.getColor("separator")->getRawStr() + ";}");

    show();
    std::vector<std::string> ids;
    for (const auto& child : library.tree->root->children) {
        ids.push_back(child->id);
        ItemTreeNodeGraphics* row = rowOf(child.get());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->nameLabel->text().toStdString(), child->id);
        // The flag and the arrow are already set before the clock has moved; only the hiding of
        // the rows waits for it.
        EXPECT_TRUE(child->folded);
        EXPECT_EQ(row->foldArrow->getIcon(), "folded");
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"Passive", "Sources", "Switches", "Signal Processing", "Digital", "IO",
                                             "Motors", "Batteries"}));

    // The folders hide their rows once the fold has run its course.
    assets.advance(20);
    for (const auto& child : library.tree->root->children) {
        EXPECT_FALSE(child->childrenContainer->isVisible()) << child->id;
        EXPECT_TRUE(static_cast<QWidget*>(child->graphics->getShowable())->isVisible()) << child->id;
    }

    // The component rows carry the kind's type as id and its shown name, one level in.
    TreeNode* pmsm = component("Motors", "PMSM");
    ASSERT_NE(pmsm, nullptr);
    EXPECT_EQ(rowOf(pmsm)->nameLabel->text(), "PMS Motor");
    EXPECT_EQ(rowOf(pmsm)->foldArrow->getIcon(), "folded_empty");
    EXPECT_EQ(component("Passive", "Ground"), nullptr);
    EXPECT_EQ(component("IO", "Label"), nullptr);
    EXPECT_TRUE(asked.empty());
}

TEST_F(CircuitLibraryTest, ChoosingAComponentPlacesItAndAnythingElseReturnsToMove) {
    show();
    assets.advance(20);

    click(folder("Passive")); // selects the folder
    click(folder("Passive")); // the selected folder opens
    EXPECT_FALSE(folder("Passive")->folded);

    click(component("Passive", "Resistor"));
    click(component("Passive", "Resistor"));
    click(component("Passive", "Capacitor"));

    // The empty space below the rows.
    QWidget* content = library.tree->content;
    const QPoint below(5, content->height() - 5);
    // QTest sends the click straight to the given widget even where a child covers the point, so
    // this check is what proves the spot empty.
    ASSERT_EQ(content->childAt(below), nullptr);
    QTest::mouseClick(content, Qt::LeftButton, Qt::NoModifier, below);

    // One state for each of the six clicks, in order: both folder clicks ask for {0, 0}, the
    // repeated Resistor click asks again, and the empty space gives the last {0, 0}.
    const std::vector<EditorState> expected{
        {0, 0},
        {0, 0},
        {4, CircuitItemsSpec::Resistor},
        {4, CircuitItemsSpec::Resistor},
        {4, CircuitItemsSpec::Capacitor},
        {0, 0},
    };
    EXPECT_EQ(asked, expected);
}

TEST_F(CircuitLibraryTest, ALibraryGoneBeforeItsFoldsRunLeavesNothingBehind) {
    show();
    // Runs the fixture library's own folds, so that those still pending later belong to the second
    // library.
    assets.advance(20);
    auto alone =
        std::make_unique<CircuitLibrary>([this](EditorState state) { asked.push_back(state); }, assets, catalogue);
    QPointer<QWidget> loose = static_cast<QWidget*>(alone->getShowable());
    alone.reset();
    EXPECT_TRUE(loose.isNull()) << "a panel nothing took goes with the library";
    EXPECT_EQ(assets.advance(20), 0u);
    EXPECT_EQ(assets.dropped, 8u) << "the folds it left pending are dropped";
}

} // namespace
