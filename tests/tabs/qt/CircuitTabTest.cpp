/*
 * Drives a whole circuit tab without a real project or timer: resources are a recording fake, and
 * time moves when a test advances the fixture's clock. Each test opens a tab on an in-memory
 * circuit, then checks what is there at once and, in several, what appears after the deferred
 * first fit 100 clock units later. That fit gives the editor its first mode, so the order of
 * advancing, key input and closing decides the outcome. Saves are watched through a pointer into
 * the fake the tab was given.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "editor/DesignClipboard.h"
#include "editor/EditorFakes.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/resources/Circuit.h"
#include "model/resources/ResourceDTO.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "widgets/qt/ThemedClockManager.h"

using editor_test::RecordingResources;
using ostrel_test::ThemedClockManager;

namespace {

// Tests hold the tab in a local variable, so it is destroyed before the clock, clipboard, builder
// and factory it was handed.
class CircuitTabTest : public testing::Test {
protected:
    std::unique_ptr<QtCircuitTab> open(const std::vector<DesignItem>& items) {
        auto circuit = std::make_shared<Circuit>();
        circuit->path = ResourcePath({"projects", "demo", "circuit", "main"}, "/demo/circuit/main.yml", "yml");
        for (const DesignItem& placed : items) {
            // Items are keyed by name, so a second one with the same name replaces the first; an
            // item without a Name makes at() throw.
            circuit->items[placed.attributes.at("Name")] = placed;
        }
        auto resources = std::make_unique<RecordingResources>();
        // Taken before the move below: moving the unique_ptr leaves the object at the same
        // address, so the pointer stays good as long as that object lives.
        saves = &resources->saved;
        return std::make_unique<QtCircuitTab>(std::move(resources), &assets, std::make_unique<ResourceDTO>(circuit),
                                              clipboard, &builder, factory);
    }
    DesignItem item(unsigned kind, const std::string& name, double x, double y) {
        DesignItem made = *factory.createItem(kind);
        made.attributes["Name"] = name;
        made.x = x;
        made.y = y;
        return made;
    }
    int litButtons(QtCircuitTab& tab) {
        int lit = 0;
        for (const auto& button : tab.getToolBarController()->items) {
            lit += button->isActive() ? 1 : 0;
        }
        return lit;
    }

    ThemedClockManager assets;
    CircuitItemsSpec catalogue;
    // Holds the address of the catalogue, which must therefore be declared above it.
    CircuitItemFactory factory{&catalogue};
    DesignClipboard clipboard;
    ostrel_test::ScriptedAccessoryBuilder builder;
    std::vector<Design>* saves = nullptr;
};

TEST_F(CircuitTabTest, OpeningDrawsWithoutSavingAndFitsTheViewAfterTheDelay) {
    auto tab = open({item(CircuitItemsSpec::Resistor, "R1", 30, 20), item(CircuitItemsSpec::Ground, "G1", 50, 20)});
    EXPECT_EQ(tab->getGraphics()->getWidgets().size(), 2u);
    EXPECT_TRUE(saves->empty());
    EXPECT_EQ(tab->getEditor()->getHistory().entryCount(), 1u);
    // isVisibleTo asks whether the library would show if the board row did, so the answer counts
    // even though no window is shown here.
    EXPECT_FALSE(static_cast<QWidget*>(tab->getLibrary()->getShowable())->isVisibleTo(tab->getBoardRow()));

    // Until the first fit no mode is current: board input reaches nothing.
    EXPECT_EQ(tab->getEditor()->getCurrentController(), nullptr);
    // 99 and then 1 more pin the delay to exactly 100: a fit that came early would fail the next
    // check, a late one the check after.
    assets.advance(99);
    EXPECT_EQ(tab->getEditor()->getCurrentController(), nullptr);
    assets.advance(1);
    EXPECT_EQ(tab->getEditor()->getState().mode, 0);
    EXPECT_NE(tab->getEditor()->getCurrentController(), nullptr);
    EXPECT_EQ(litButtons(*tab), 0);
    EXPECT_TRUE(saves->empty());
}

TEST_F(CircuitTabTest, TheDeferredFitNeverReachesATabClosedBeforeIt) {
    for (bool empty : {true, false}) {
        auto tab = open(empty ? std::vector<DesignItem>{}
                              : std::vector<DesignItem>{item(CircuitItemsSpec::Resistor, "R1", 0, 0)});
        assets.advance(50);
        tab.reset();
        // Read after the close, so that the growth checked below comes from the advance alone,
        // which goes to 250 in total, well past the fit's time.
        const std::size_t dropped = assets.dropped;
        EXPECT_EQ(assets.advance(200), 0u);
        EXPECT_GT(assets.dropped, dropped);
    }
}

TEST_F(CircuitTabTest, KeysReachTheEditorAndEscapeBeforeTheFitSetsMoveAtOnce) {
    auto tab = open({item(CircuitItemsSpec::Resistor, "R1", 0, 0)});
    std::vector<int> modes;
    // Registered after opening, so the list holds just the mode changes from here on: 0 from
    // Escape, then 3 and 0 from the fit.
    tab->getEditor()->addCallback([&modes](const EditorState& state) { modes.push_back(state.mode); });
    auto* root = static_cast<QWidget*>(tab->getShowable());
    QTest::keyClick(root, Qt::Key_Escape);
    EXPECT_EQ(modes, (std::vector<int>{0}));
    assets.advance(100);
    EXPECT_EQ(modes, (std::vector<int>{0, 3, 0})); // the fit still follows

    // Control+W enters the wire mode and lights its button; a second Control+W leaves it.
    QTest::keyClick(root, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(tab->getEditor()->getState().mode, 1);
    EXPECT_EQ(litButtons(*tab), 1);
    QTest::keyClick(root, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(tab->getEditor()->getState().mode, 0);

    // Verify through the editor fills the message column and returns to move.
    tab->getEditor()->setState({6, 0});
    EXPECT_EQ(tab->getTileColumn().tiles.size(), 3u); // two open pins, no ground
    EXPECT_EQ(tab->getEditor()->getState().mode, 0);
    EXPECT_TRUE(saves->empty());
}

TEST_F(CircuitTabTest, TheTileColumnKeepsToTheBoardRowsRightEdge) {
    auto tab = open({});
    auto* root = static_cast<QWidget*>(tab->getShowable());
    const int mPx = assets.getmPx();
    // Wider and then narrower, so the column has to follow the edge in both directions.
    for (int width : {900, 1200, 700}) {
        root->resize(width, 600);
        root->show();
        QApplication::processEvents();
        // With mPx at 4, a row 900 wide would put the column at 900 - 164 = 736.
        EXPECT_EQ(tab->getTileColumn().container->x(), tab->getBoardRow()->width() - 41 * mPx) << width;
        EXPECT_EQ(tab->getTileColumn().container->y(), 0);
    }
}

TEST_F(CircuitTabTest, TheRootWidgetGoingFirstTakesTheEditingStackWithIt) {
    auto tab = open({item(CircuitItemsSpec::Resistor, "R1", 0, 0)});
    assets.advance(100);
    delete static_cast<QWidget*>(tab->getShowable());
    EXPECT_EQ(tab->getShowable(), nullptr);
    EXPECT_EQ(tab->getEditor(), nullptr);
    // Called with the widget already gone: neither this nor the destructor after it may touch or
    // delete the root again.
    tab->loaded();
    tab.reset();
}

} // namespace
