/*
 * Drives wire drawing, target hints and circuit checks on a real canvas, graphics and circuit
 * editor, while the cursor, the saves and the move mode are doubles. A test loads a circuit, picks
 * a mode with setState, sets the cursor and then hands events straight to the wire controller. The
 * cursor has to be set before the event, because the helper sends board events without a position.
 * Results are read back from the preview lines and hints, the last recorded save and the texts of
 * the tiles.
 */
#include <gtest/gtest.h>

#include <QGraphicsLineItem>
#include <QLabel>
#include <QPen>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../EditorFakes.h"
#include "PainterFixture.h"
#include "editor/DesignEditor.h"
#include "editor/EditorAdapters.h"
#include "editor/qt/CircuitGraphics.h"
#include "editor/qt/DesignBoardCanvas.h"
#include "editor/qt/modes/VerifyEditorController.h"
#include "editor/qt/modes/WireEditorController.h"
#include "editor/qt/painters/CanvasWidgetPainter.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "support/DecimalCommaLocale.h"
#include "widgets/qt/tiles/TileColumn.h"

using editor_test::RecordingController;
using editor_test::RecordingResources;
using painter_test::theme;

namespace {

// A canvas whose cursor the test sets, so that the real mouse pointer plays no part.
class SteeredCanvas : public DesignBoardCanvas {
public:
    using DesignBoardCanvas::DesignBoardCanvas;
    Position<double> getCursorPosition() override { return cursor; }
    Position<double> cursor;
};

// The circuit tab's editor stack without the tab: the real canvas, graphics and circuit editor.
class WireModeTest : public testing::Test {
protected:
    // Runs once every member exists, so the map can point at the controllers. The adapter wraps
    // the editor and the verify controller takes both, which fixes the order here: editor,
    // adapter, verify.
    WireModeTest() {
        controllers = {{0, &move}, {1, &wire}, {6, &verify}};
        auto circuit = std::make_shared<Circuit>();
        circuit->path = ResourcePath({"projects", "demo", "circuit", "main"}, "/demo/circuit/main.yml", "yml");
        editor = std::make_unique<CircuitEditor>(circuit, controllers, graphics, factory, resources, theme());
        adapter = std::make_unique<CircuitEditorAdapter>(editor.get());
        verify.setAdapter(adapter.get());
        verify.setEditor(editor.get());
    }

    DesignItem item(unsigned kind, const std::string& name, double x, double y) {
        DesignItem made = *factory.createItem(kind);
        made.attributes["Name"] = name;
        made.x = x;
        made.y = y;
        return made;
    }
    // Takes the two ends of a horizontal wire, x1 left of x2, and stores the centre and the
    // length: 2 and 6 give x = 4 and "4.000000". The spec is updated after the length is set, as
    // it depends on it. The text follows the C locale through std::to_string.
    DesignItem straightWire(const std::string& name, double x1, double x2, double y) {
        DesignItem made = item(CircuitItemsSpec::Wire, name, (x1 + x2) / 2, y);
        made.attributes["length"] = std::to_string(x2 - x1);
        factory.updateItemSpec(made, ProjectSpec{});
        return made;
    }
    void load(const std::vector<DesignItem>& items) {
        auto circuit = std::make_shared<Circuit>();
        circuit->path = ResourcePath({"projects", "demo", "circuit", "main"}, "/demo/circuit/main.yml", "yml");
        for (const DesignItem& placed : items) {
            circuit->items[placed.attributes.at("Name")] = placed;
        }
        editor->updateDesign(circuit, false);
    }
    void cursorAt(double x, double y) { canvas.cursor = {x, y}; }
    void board(BoardEventType type) { wire.receiveEvent(BoardEvent{type, {}, 0.0}); }
    // Compares coordinates exactly, which works for points on the grid. Returns null when no node
    // is there; the node stays owned by the graphics.
    NodePainter* nodeAt(Position<double> at) {
        for (const auto& node : graphics.getNodes()) {
            if (node->getPosition() == at) {
                return node.get();
            }
        }
        return nullptr;
    }
    // The saved wires as (x, y, length, vertical).
    std::vector<std::vector<double>> savedWires() {
        // Reads the last save, so there must be one: callers assert the count of saves first. A
        // wire from (0, 0) to (0, 2) comes out as {0, 1, 2, 1}: its centre, its length and the
        // mark for vertical.
        std::vector<std::vector<double>> wires;
        for (const auto& [name, placed] : resources.saved.back().items) {
            if (placed.spec.typeName == "Wire") {
                wires.push_back({placed.x, placed.y, ostrel_test::leadingNumber(placed.attributes.at("length")),
                                 placed.orientation.imag() != 0.0 ? 1.0 : 0.0});
            }
        }
        std::sort(wires.begin(), wires.end());
        return wires;
    }
    // Turns the preview's pixels back into design units by dividing by the hint's own scale, so
    // expectations can be written in grid coordinates.
    QLineF line(QGraphicsLineItem* item) {
        const double mPx = graphics.getWireHint().getmPx();
        const QLineF l = item->line();
        return {l.x1() / mPx, l.y1() / mPx, l.x2() / mPx, l.y2() / mPx};
    }

    CircuitItemsSpec catalogue;
    CircuitItemFactory factory{&catalogue};
    SteeredCanvas canvas{theme(), static_cast<double>(theme().getmPx())};
    // Handed to the graphics by address, so a test can change the grid after construction. Members
    // here are built from earlier ones, so their order matters.
    double gridStep = 1.0;
    ostrel_test::ScriptedAccessoryBuilder builder;
    CircuitGraphics graphics{canvas, &gridStep, theme(), builder, factory};
    TileColumn tiles{theme()};
    RecordingResources resources;
    std::vector<std::string> log;
    RecordingController move{"move", log};
    WireEditorController wire{graphics};
    VerifyEditorController verify{graphics, tiles};
    std::map<int, DesignEditorController*> controllers;
    std::unique_ptr<CircuitEditor> editor;
    std::unique_ptr<CircuitEditorAdapter> adapter;
};

TEST_F(WireModeTest, ThePreviewTurnsWhereTheCursorLastCrossedAndEachClickFixesItsFirstLeg) {
    load({});
    editor->setState({1, 0});
    cursorAt(0.2, -0.3);
    board(BoardEventType::LeftPress);
    ASSERT_TRUE(wire.isWiring());
    QGraphicsLineItem* first = graphics.getWireHint().getFirstLine();
    QGraphicsLineItem* second = graphics.getWireHint().getSecondLine();
    EXPECT_TRUE(first->isVisible());

    // Down the start's column, then out to (3, 2): vertical first.
    cursorAt(0, 1);
    board(BoardEventType::Move);
    cursorAt(3.2, 1.8);
    board(BoardEventType::Move);
    EXPECT_EQ(line(first), QLineF(0, 0, 0, 2));
    EXPECT_EQ(line(second), QLineF(0, 2, 3, 2));
    EXPECT_TRUE(resources.saved.empty());

    // The click saves just the first leg: from (0, 0) to (0, 2), so centre (0, 1), length 2,
    // vertical. The second leg stays a preview and drawing goes on from (0, 2).
    board(BoardEventType::LeftPress);
    ASSERT_EQ(resources.saved.size(), 1u);
    EXPECT_EQ(savedWires(), (std::vector<std::vector<double>>{{0, 1, 2, 1}}));
    EXPECT_TRUE(wire.isWiring());
    EXPECT_EQ(wire.getLegStart(), (Position<double>{0, 2}));

    // Along the new start's row: horizontal from now on; a right press cancels, keeping what was made.
    cursorAt(5, 2);
    board(BoardEventType::Move);
    cursorAt(7, 6);
    board(BoardEventType::Move);
    // (5, 2) lay on the row of the new start (0, 2), so the route to (7, 6) leaves along that row
    // and turns at (7, 2).
    EXPECT_EQ(wire.getCorner(), (Position<double>{7, 2}));
    board(BoardEventType::RightPress);
    EXPECT_FALSE(wire.isWiring());
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(resources.saved.size(), 1u);
    EXPECT_EQ(graphics.getWidgets().size(), 1u);
}

// On a half grid in a German locale: the C library would save "1,500000", which the circuit's readers take as 1.
TEST_F(WireModeTest, AWireIsSavedWithThePointOfItsLengthInAGermanLocale) {
    ostrel_test::DecimalCommaLocale german;
    gridStep = 0.5;
    load({});
    editor->setState({1, 0});
    cursorAt(0, 0);
    board(BoardEventType::LeftPress);
    cursorAt(0, 1);
    board(BoardEventType::Move);
    cursorAt(2.5, 1.5);
    // With the start's column crossed at (0, 1), the first leg is the vertical one: 1.5 long on
    // the half grid, not the 2.5 across.
    board(BoardEventType::Move);
    board(BoardEventType::LeftPress);
    ASSERT_EQ(resources.saved.size(), 1u);
    const auto& items = resources.saved.back().items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.begin()->second.attributes.at("length"), "1.500000");
}

TEST_F(WireModeTest, APressOnAWireFinishesAtItsAttachPointWithBothLegsAndOneCommit) {
    // The wire lies at y = 4. The cursor is on it at (5, 4) and beside it at (5, 3); both presses
    // have to attach at (5, 4).
    for (double cursorY : {4.0, 3.0}) {
        load({straightWire("W1", 2, 6, 4)});
        // Both rounds share the fixture, so earlier saves are dropped and the count below is that
        // of this press alone.
        resources.saved.clear();
        editor->setState({1, 0});
        cursorAt(0, 0);
        board(BoardEventType::LeftPress);
        cursorAt(5, cursorY);
        board(BoardEventType::Move);
        ASSERT_EQ(graphics.getWidgets().size(), 1u);
        const std::string target = graphics.getWidgets().begin()->first;
        wire.receiveEvent(target, WidgetEvent::LeftPress);
        EXPECT_FALSE(wire.isWiring());
        ASSERT_EQ(resources.saved.size(), 1u) << cursorY;
        const std::vector<std::vector<double>> wires = savedWires();
        // The vertical leg to (0, 4) and the horizontal one on to (5, 4), whatever the normalisation merged.
        EXPECT_NE(std::find(wires.begin(), wires.end(), std::vector<double>{0, 2, 4, 1}), wires.end()) << cursorY;
        // Looks for a level wire at y = 4 whose left end is at x = 0 and notes its right end.
        // Unmerged, the leg {2.5, 4, 5, 0} ends at 5; merged with W1, {3, 4, 6, 0} ends at 6.
        // Without such a wire this stays 0 and the check fails.
        double horizontalFromZero = 0;
        for (const auto& w : wires) {
            if (w[3] == 0.0 && w[1] == 4 && w[0] - w[2] / 2 == 0) {
                horizontalFromZero = w[0] + w[2] / 2;
            }
        }
        EXPECT_GE(horizontalFromZero, 5) << cursorY;
        EXPECT_FALSE(graphics.getWireHint().getFirstLine()->isVisible());
    }
}

TEST_F(WireModeTest, TheNearestTargetIsHintedAndANodePressEndsTheConnection) {
    load({straightWire("W1", 0, 20, 0)});
    editor->setState({1, 0});
    struct Case {
        Position<double> cursor;
        bool nodeHinted; // else the wire
        Position<double> node;
    };
    // The wire scores its squared distance across plus 10; a node wins only when strictly nearer.
    const std::vector<Case> cases{
        {{10, 0}, false, {}},     {{3, 0}, true, {0, 0}}, {{10, 3}, false, {}},    {{0, 0}, true, {0, 0}},
        {{17, 0}, true, {20, 0}}, {{1, 3}, true, {0, 0}}, {{-3, 1}, true, {0, 0}},
    };
    // The close cases: at (3, 0) the node scores 9 against the wire's 10, and at (-3, 1) the node
    // scores 10 against 1 + 10 = 11. At (10, 3) the wire's 19 beats the nodes' 109.
    for (const Case& c : cases) {
        cursorAt(c.cursor.x, c.cursor.y);
        board(BoardEventType::Move);
        // Counts over all nodes, because the cases run on one loaded circuit and a hint left from
        // the case before would add to the count.
        int shown = 0;
        for (const auto& node : graphics.getNodes()) {
            shown += node->isHintShown() ? 1 : 0;
        }
        EXPECT_EQ(shown, c.nodeHinted ? 1 : 0) << c.cursor.x << "," << c.cursor.y;
        if (c.nodeHinted) {
            ASSERT_NE(nodeAt(c.node), nullptr);
            EXPECT_TRUE(nodeAt(c.node)->isHintShown());
        }
    }

    // Start on the wire's end node, finish on a node elsewhere: straight route, one commit, drawing ends.
    load({straightWire("W1", 0, 20, 0), item(CircuitItemsSpec::Resistor, "R1", 0, 10)});
    editor->setState({1, 0});
    resources.saved.clear();
    wire.receiveEvent(nodeAt({20, 0}), WidgetEvent::LeftPress);
    EXPECT_TRUE(wire.isWiring());
    EXPECT_EQ(wire.getLegStart(), (Position<double>{20, 0}));
    // Read from the placed widget before the press. The pad's offset is added unturned, which
    // suits a resistor that was not rotated.
    const DesignItem& resistor = graphics.getWidgetByName("R1")->item;
    const Position<double> pin{resistor.x + resistor.spec.pads[1].x, resistor.y + resistor.spec.pads[1].y};
    wire.receiveEvent(nodeAt(pin), WidgetEvent::LeftPress);
    EXPECT_FALSE(wire.isWiring());
    EXPECT_EQ(resources.saved.size(), 1u);
    // Leaving the mode takes every hint away.
    editor->setState({0, 0});
    for (const auto& node : graphics.getNodes()) {
        EXPECT_FALSE(node->isHintShown());
    }
}

TEST_F(WireModeTest, AMovingHintRestylesOnlyTheTargetItLeavesAndTheOneItReaches) {
    load({straightWire("W1", 0, 20, 0), straightWire("W2", 0, 20, 40), straightWire("W3", 0, 20, 80)});
    editor->setState({1, 0});
    // A wire's line as drawn: its colour and width.
    const auto look = [this](const std::string& name) {
        auto* painter = dynamic_cast<CanvasWidgetPainter*>(graphics.getWidgetByName(name)->painter.get());
        EXPECT_NE(painter, nullptr);
        EXPECT_FALSE(painter == nullptr || painter->getLineItems().empty());
        const QPen pen = painter->getLineItems().front()->pen();
        return std::make_pair(pen.color().name(QColor::HexRgb).toStdString(), pen.widthF());
    };
    using Look = std::pair<std::string, double>;
    const Look plain{"#4c4c4c", 4.0};
    const Look hinted{"#2687fb", 6.0};
    // W3 wears a look of its own (the thicker line of a wire under the cursor): a hint that moves between other
    // targets leaves it alone.
    const Look own{"#4c4c4c", 6.0};
    // Set on the painter directly, not through the controller; a hint move that restyled every
    // wire would wipe it.
    graphics.getWidgetByName("W3")->painter->hoover();
    ASSERT_EQ(look("W3"), own);

    // One unit off W1 scores 1 + 10 = 11, while W2 lies 39 away and the end nodes of W1 score 101.
    cursorAt(10, 1);
    board(BoardEventType::Move);
    EXPECT_EQ(look("W1"), hinted);
    EXPECT_EQ(look("W2"), plain);
    EXPECT_EQ(look("W3"), own);

    cursorAt(10, 41);
    board(BoardEventType::Move);
    EXPECT_EQ(look("W1"), plain);
    EXPECT_EQ(look("W2"), hinted);
    EXPECT_EQ(look("W3"), own);

    // Along the same wire the hint stays where it is.
    cursorAt(15, 39);
    board(BoardEventType::Move);
    EXPECT_EQ(look("W2"), hinted);
    EXPECT_EQ(look("W3"), own);
}

TEST_F(WireModeTest, VerifyReplacesTheTilesWithItsFindingsAndReturnsToMove) {
    const auto tileTexts = [this] {
        std::vector<std::string> texts;
        for (TileMessage* tile : tiles.tiles) {
            for (QLabel* label : tile->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    texts.push_back(label->text().toStdString());
                }
            }
        }
        return texts;
    };
    load({});
    tiles.addMessage(TileMessage::Warning, "old", "an earlier finding");
    editor->setState({6, 0});
    EXPECT_EQ(tileTexts(), (std::vector<std::string>{"The Circuit is not grounded."}));
    // Verify hands the editor back to mode 0 within the setState call; the recording move
    // controller logs that it was started.
    EXPECT_EQ(editor->getState().mode, 0);
    EXPECT_EQ(log.back(), "move start 0");

    DesignItem r1 = item(CircuitItemsSpec::Resistor, "R1", 0, 0);
    graphics.buildWidgetFromItem(r1);
    editor->setState({6, 0});
    std::vector<std::string> texts = tileTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts.back(), "The Circuit is not grounded.");
    // Just the pin findings are sorted, since their order is not tested; the ground finding has to
    // stay last. The ASSERT on three texts keeps end() - 1 valid.
    std::sort(texts.begin(), texts.end() - 1);
    EXPECT_EQ(texts[0], "R1 pin 0 is unconnected.");
    EXPECT_EQ(texts[1], "R1 pin 1 is unconnected.");
    EXPECT_TRUE(resources.saved.empty());
}

} // namespace
