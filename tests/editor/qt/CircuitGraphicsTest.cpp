#include <gtest/gtest.h>

#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTest>

#include <algorithm>
#include <complex>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "BoardTestSupport.h"
#include "GraphicsTestSupport.h"
#include "PainterFixture.h"
#include "editor/BoardExtent.h"
#include "editor/qt/CircuitGraphics.h"
#include "editor/qt/CustomGraphicsView.h"
#include "editor/qt/DesignBoardCanvas.h"
#include "editor/qt/painters/CircuitPainters.h"
#include "editor/qt/painters/WirePainter.h"
#include "model/resources/Circuit.h"
#include "support/ScriptedAccessoryBuilder.h"

using graphics_test::RecordingMode;
using graphics_test::settle;
using painter_test::color;
using painter_test::theme;

namespace {

// What a widget's drawing shows: each shape of its painter with place, pen, brush and geometry, in the painter's
// order.
std::string describeShape(const QGraphicsItem* shape) {
    std::ostringstream out;
    out << shape->pos().x() << ',' << shape->pos().y() << " r" << shape->rotation() << " z" << shape->zValue()
        << (shape->isVisible() ? " shown" : " hidden");
    if (const auto* drawn = dynamic_cast<const QAbstractGraphicsShapeItem*>(shape)) {
        out << " pen " << drawn->pen().color().name(QColor::HexArgb).toStdString() << '/' << drawn->pen().widthF()
            << " brush " << drawn->brush().style() << drawn->brush().color().name(QColor::HexArgb).toStdString();
    }
    if (const auto* line = dynamic_cast<const QGraphicsLineItem*>(shape)) {
        out << " line " << line->line().x1() << ',' << line->line().y1() << ',' << line->line().x2() << ','
            << line->line().y2() << " pen " << line->pen().color().name(QColor::HexArgb).toStdString() << '/'
            << line->pen().widthF();
    }
    if (const auto* path = dynamic_cast<const QGraphicsPathItem*>(shape)) {
        out << " path";
        for (int k = 0; k < path->path().elementCount(); ++k) {
            out << ' ' << path->path().elementAt(k).x << ',' << path->path().elementAt(k).y;
        }
    }
    if (const auto* rect = dynamic_cast<const QGraphicsRectItem*>(shape)) {
        out << " rect " << rect->rect().x() << ',' << rect->rect().y() << ',' << rect->rect().width() << ','
            << rect->rect().height();
    }
    return out.str();
}

// Every widget by name with its item and drawing, and every marker.
std::map<std::string, std::string> describeScene(CircuitGraphics& graphics) {
    std::map<std::string, std::string> scene;
    for (const auto& [key, widget] : graphics.getWidgets()) {
        std::ostringstream out;
        const auto* painter = dynamic_cast<const CanvasWidgetPainter*>(widget->painter.get());
        out << widget->getName() << " at " << widget->item.x << ',' << widget->item.y << " pads "
            << widget->item.spec.pads.size() << " lines " << widget->item.spec.lines.size() << '\n';
        if (painter != nullptr && painter->getBoundary() != nullptr) {
            out << "boundary " << describeShape(painter->getBoundary()) << '\n';
            for (const QGraphicsItem* child : painter->getBoundary()->childItems()) {
                out << "  " << typeid(*child).name() << ' ' << describeShape(child) << '\n';
            }
        }
        scene["widget " + key] = out.str();
    }
    for (const auto& node : graphics.getNodes()) {
        const Position<double> at = node->getPosition();
        scene["marker " + std::to_string(at.x) + "," + std::to_string(at.y)] =
            describeShape(node->getMarker()) + (node->isHintShown() ? " hint" : "");
    }
    return scene;
}

class CircuitGraphicsTest : public testing::Test {
protected:
    DesignItem item(unsigned kind, const std::string& name, double x, double y) {
        DesignItem made = *factory.createItem(kind);
        made.attributes["Name"] = name;
        made.x = x;
        made.y = y;
        return made;
    }
    WidgetBase* place(DesignItem made) { return graphics->buildWidgetFromItem(made); }

    // A wire from (x1, y) to (x2, y).
    WidgetBase* wire(const std::string& name, double x1, double x2, double y) {
        DesignItem made = item(CircuitItemsSpec::Wire, name, (x1 + x2) / 2, y);
        made.attributes["length"] = std::to_string(x2 - x1);
        return place(made);
    }

    const NodePainter* nodeAt(Position<double> at) const {
        for (const auto& node : graphics->getNodes()) {
            if (node->getPosition() == at) {
                return node.get();
            }
        }
        return nullptr;
    }

    // Where the resistor's pins are, placed unturned at the origin.
    std::vector<Position<double>> resistorPins() {
        std::vector<Position<double>> pins;
        const std::unique_ptr<DesignItem> resistor = factory.createItem(CircuitItemsSpec::Resistor);
        for (const DesignItemPad& pad : resistor->spec.pads) {
            pins.push_back({pad.x, pad.y});
        }
        return pins;
    }

    CircuitItemsSpec catalogue;
    CircuitItemFactory factory{&catalogue};
    DesignBoardCanvas canvas{theme(), static_cast<double>(theme().getmPx())};
    double gridStep = 1.0;
    ostrel_test::ScriptedAccessoryBuilder builder;
    std::unique_ptr<CircuitGraphics> graphics =
        std::make_unique<CircuitGraphics>(canvas, &gridStep, theme(), builder, factory);
};

TEST_F(CircuitGraphicsTest, MarksOpenPinsConnectionsAndJunctionsByPadCount) {
    const std::vector<Position<double>> pins = resistorPins();
    ASSERT_EQ(pins.size(), 2u);
    const double pitch = pins[1].x - pins[0].x;
    QGraphicsScene* scene = canvas.getScene();

    // A resistor alone: a red open square at each pin.
    place(item(CircuitItemsSpec::Resistor, "R1", 0, 0));
    graphics->refreshDesign();
    ASSERT_EQ(graphics->getNodes().size(), 2u);
    for (const Position<double>& pin : pins) {
        const NodePainter* node = nodeAt(pin);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getPadCount(), 1);
        EXPECT_EQ(node->getMarker(), node->getSquare());
        EXPECT_EQ(node->getSquare()->scene(), scene);
        EXPECT_EQ(node->getSquare()->pen().color(), color("circuit_red"));
    }

    // A second resistor whose first pin touches the first one's second: nothing is seen there.
    place(item(CircuitItemsSpec::Resistor, "R2", pitch, 0));
    graphics->refreshDesign();
    const Position<double> shared = pins[1];
    const NodePainter* touching = nodeAt(shared);
    ASSERT_NE(touching, nullptr);
    EXPECT_EQ(touching->getPadCount(), 2);
    EXPECT_EQ(touching->getSquare()->pen().color().alpha(), 0);
    EXPECT_EQ(touching->getSquare()->scene(), scene);

    // A wire end there too makes a junction dot in the line colour.
    wire("Wire1", shared.x, shared.x, shared.y); // a zero-length wire has both ends there
    graphics->refreshDesign();
    const NodePainter* junction = nodeAt(shared);
    ASSERT_NE(junction, nullptr);
    EXPECT_EQ(junction->getPadCount(), 4);
    EXPECT_EQ(junction->getMarker(), junction->getDot());
    EXPECT_EQ(junction->getDot()->scene(), scene);
    EXPECT_EQ(junction->getDot()->brush().color(), color("circuit_line"));
    EXPECT_EQ(junction->getSquare()->scene(), nullptr);
}

TEST_F(CircuitGraphicsTest, PadsAreTurnedWithTheItemAndMarkersRedrawnOnlyWhenPadsMove) {
    DesignItem turned;
    turned.spec.typeName = "Custom";
    turned.spec.pads = {{1.0, 0.0, 0, "a"}};
    turned.attributes["Name"] = "X1";
    turned.x = 5;
    turned.y = 5;
    turned.orientation = {0.0, 1.0};
    place(turned);
    EXPECT_EQ(graphics->countPads(), (std::vector<Node>{{{5, 6}, 1}}));

    place(item(CircuitItemsSpec::Resistor, "R1", 20, 0));
    graphics->refreshNodes();
    std::vector<const NodePainter*> first;
    for (const auto& node : graphics->getNodes()) {
        first.push_back(node.get());
    }

    // Nothing moved: the same markers stay, but a hint circle shown before does not.
    graphics->getNodes().front()->showHint();
    graphics->refreshNodes();
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(graphics->getNodes()[i].get(), first[i]);
        EXPECT_FALSE(graphics->getNodes()[i]->isHintShown());
    }
    EXPECT_EQ(graphics->getNodes().front()->getHintCircle()->scene(), nullptr);

    // A pad moved: new markers, the old ones off the scene.
    const std::size_t itemsBefore = canvas.getScene()->items().size();
    graphics->getWidgetByName("R1")->item.x = 30;
    graphics->refreshNodes();
    EXPECT_EQ(graphics->getNodes().size(), first.size());
    EXPECT_EQ(canvas.getScene()->items().size(), itemsBefore);
    ASSERT_NE(nodeAt({30 + resistorPins()[0].x, 0}), nullptr);

    // removeAllHints takes a shown hint off; with none shown it changes nothing.
    graphics->getNodes().back()->showHint();
    graphics->removeAllHints();
    EXPECT_FALSE(graphics->getNodes().back()->isHintShown());
    graphics->removeAllHints();
    EXPECT_EQ(canvas.getScene()->items().size(), itemsBefore);
}

TEST_F(CircuitGraphicsTest, NodeEventsReachTheWireModeOnlyWhileTheirMarkerLives) {
    RecordingMode wireMode;
    place(item(CircuitItemsSpec::Resistor, "R1", 0, 0));
    graphics->refreshNodes();
    NodePainter* node = graphics->getNodes().front().get();

    // Without a node receiver the event is dropped.
    node->receiveEvent(node->getHintCircle(), WidgetEvent::LeftPress);
    ASSERT_TRUE(settle(theme()));
    EXPECT_TRUE(wireMode.log.empty());

    graphics->setNodeController(&wireMode);
    node->receiveEvent(node->getHintCircle(), WidgetEvent::LeftPress);
    EXPECT_TRUE(wireMode.log.empty());
    ASSERT_TRUE(settle(theme()));
    EXPECT_EQ(wireMode.log, std::vector<std::string>{"node 2"});
    EXPECT_EQ(wireMode.nodes, std::vector<NodePainter*>{node});

    // The markers are rebuilt before the delivery runs: the node painter is gone, so is its event.
    node->receiveEvent(node->getHintCircle(), WidgetEvent::LeftRelease);
    graphics->getWidgetByName("R1")->item.x = 7;
    graphics->refreshNodes();
    ASSERT_TRUE(settle(theme()));
    EXPECT_EQ(wireMode.log.size(), 1u);

    // And nothing reaches a closed tab.
    graphics->getNodes().front()->receiveEvent(graphics->getNodes().front()->getHintCircle(), WidgetEvent::LeftPress);
    graphics.reset();
    ASSERT_TRUE(settle(theme()));
    EXPECT_EQ(wireMode.log.size(), 1u);
}

TEST_F(CircuitGraphicsTest, PainterByKindAndPastedPortsWithoutAPort) {
    EXPECT_EQ(typeid(*place(item(CircuitItemsSpec::Wire, "W1", 0, 0))->painter), typeid(WirePainter));
    DesignItem lower = item(CircuitItemsSpec::Resistor, "L1", 0, 0);
    lower.spec.typeName = "wire";
    EXPECT_EQ(typeid(*place(lower)->painter), typeid(CanvasWidgetPainter));

    DesignItem port = *factory.createItem("DigitalOutput");
    port.attributes["Name"] = "DOut1";
    port.attributes["Port"] = "3";
    WidgetBase* pasted = graphics->createWidgetLike(port);
    EXPECT_EQ(pasted->getName(), "DOut1");
    EXPECT_EQ(pasted->item.attributes.at("Port"), "-1");

    DesignItem resistor = item(CircuitItemsSpec::Resistor, "R1", 3, 4);
    resistor.attributes["Resistance"] = "4k7";
    WidgetBase* copy = graphics->createWidgetLike(resistor);
    EXPECT_EQ(copy->getName(), "R1");
    EXPECT_EQ(copy->item.attributes.at("Resistance"), "4k7");
    EXPECT_EQ(copy->item.attributes.count("Port"), 0u);

    const std::unique_ptr<Design> design = graphics->getDesign();
    EXPECT_NE(dynamic_cast<Circuit*>(design.get()), nullptr);
    EXPECT_EQ(design->items.size(), 4u);
}

TEST_F(CircuitGraphicsTest, EveryKindIsDrawnAsAPaintBeforeItsUpdateWouldHaveDrawnIt) {
    const double mPx = static_cast<double>(theme().getmPx());
    for (unsigned kind = 0; kind < catalogue.specs.size(); ++kind) {
        DesignItem made = *factory.createItem(kind);
        made.attributes["Name"] = "K" + std::to_string(kind);
        WidgetBase* widget = place(made);

        DesignItem reference = made;
        QGraphicsScene scene;
        auto painter = createCircuitPainter(reference.spec.typeName, scene, theme(), mPx);
        painter->setItem(&reference);
        painter->paint();
        factory.updateItemSpec(reference, ProjectSpec{});
        painter->paint();
        // A block's source is read beside the window: its drawing follows once the reading is there.
        QTRY_VERIFY_WITH_TIMEOUT(widget->item == reference, 60000);
        EXPECT_EQ(widget->item, reference) << reference.spec.typeName;
        painter->erase();
    }
}

// What a fit must show of an item is all that the board shows of it: its drawing with name and value, whichever way
// it is turned, and the markers of its open pins.
TEST_F(CircuitGraphicsTest, TheDrawnBoxesHoldAllThatTheBoardShowsOfEveryKind) {
    const double mPx = static_cast<double>(theme().getmPx());
    for (unsigned kind = 0; kind < catalogue.specs.size(); ++kind) {
        for (const std::complex<double> orientation : {std::complex<double>{1, 0}, {0, 1}, {-1, 0}, {0, -1}}) {
            DesignItem made = item(kind, "A_rather_long_name_" + std::to_string(kind), 7, -3);
            made.orientation = orientation;
            made.attributes["ShowValue"] = "true";
            graphics->clearWidgets();
            place(made);
            graphics->refreshDesign();

            QRectF shown;
            for (const QGraphicsItem* shape : canvas.getScene()->items()) {
                if (shape->isVisible()) {
                    shown |= shape->sceneBoundingRect();
                }
            }
            const std::optional<PlacedBox> box = boxAround(graphics->drawnBoxes());
            ASSERT_TRUE(box.has_value());
            const std::string what = made.spec.typeName + " turned " + std::to_string(orientation.real()) + "," +
                                     std::to_string(orientation.imag());
            EXPECT_NEAR(box->centre.x * mPx, shown.center().x(), 1e-6) << what;
            EXPECT_NEAR(box->centre.y * mPx, shown.center().y(), 1e-6) << what;
            EXPECT_NEAR(box->width * mPx, shown.width(), 1e-6) << what;
            EXPECT_NEAR(box->height * mPx, shown.height(), 1e-6) << what;
        }
    }
}

TEST_F(CircuitGraphicsTest, ARebuildKeepsUnchangedWidgetsAndLeavesTheSceneAsAFullBuildWould) {
    Circuit before;
    const auto add = [&](DesignItem made) { before.items.emplace(made.attributes.at("Name"), made); };
    for (int k = 0; k < 6; ++k) {
        add(item(k % 2 == 0 ? CircuitItemsSpec::Resistor : CircuitItemsSpec::Capacitor, "P" + std::to_string(k + 1),
                 k * 30.0, 0));
    }
    DesignItem joined = item(CircuitItemsSpec::Wire, "W1", 15, 0);
    joined.attributes["length"] = "10";
    factory.updateItemSpec(joined, ProjectSpec{});
    add(joined);
    DesignItem label = item(CircuitItemsSpec::Label, "Lbl1", 60, 20);
    add(label);
    add(item(CircuitItemsSpec::DigitalInput, "DIn1", 0, 40));
    graphics->rebuildWidgets(before);
    graphics->refreshDesign();

    // Highlight, hint and hover looks on widgets that stay, and an edit: one part moved, one removed, one added, one
    // value shown.
    // Each drawing is marked: a widget built again has a new, unmarked drawing, whatever address it gets.
    std::map<std::string, const WidgetBase*> kept;
    for (const auto& [key, widget] : graphics->getWidgets()) {
        kept[key] = widget.get();
        dynamic_cast<const CanvasWidgetPainter&>(*widget->painter)
            .getBoundary()
            ->setData(0, QString::fromStdString(key));
    }
    const auto stillDrawnAsBefore = [&](const std::string& name) {
        const WidgetBase* widget = graphics->getWidgetByName(name);
        return widget == kept.at(name) &&
               dynamic_cast<const CanvasWidgetPainter&>(*widget->painter).getBoundary()->data(0).toString() ==
                   QString::fromStdString(name);
    };
    graphics->getWidgetByName("P2")->highlight();
    graphics->getWidgetByName("W1")->setHint();
    graphics->getWidgetByName("P4")->hoover();
    graphics->getWidgetByName("Lbl1")->highlight();
    // The board is not shown: the pointer where its view would draw P2 is over nothing of it.
    QGraphicsView* view = canvas.getView();
    const QPointF p2 = dynamic_cast<const CanvasWidgetPainter&>(*graphics->getWidgetByName("P2")->painter)
                           .getBoundary()
                           ->sceneBoundingRect()
                           .center();
    ASSERT_TRUE(board_test::pointerTo(view->viewport()->mapToGlobal(view->mapFromScene(p2))));
    // The edit starts from the widgets' items, as the editor reads them back.
    Circuit after;
    after.items = graphics->getDesign()->items;
    after.items.at("P1").y = 10;
    after.items.erase("P3");
    after.items.at("P5").attributes["ShowValue"] = "true";
    DesignItem added = item(CircuitItemsSpec::Inductor, "L1", 0, 80);
    after.items.emplace("L1", added);

    graphics->rebuildWidgets(after);
    graphics->refreshDesign();

    DesignBoardCanvas freshCanvas{theme(), static_cast<double>(theme().getmPx())};
    CircuitGraphics fresh(freshCanvas, &gridStep, theme(), builder, factory);
    fresh.rebuildWidgets(after);
    fresh.refreshDesign();
    EXPECT_EQ(describeScene(*graphics), describeScene(fresh));
    EXPECT_EQ(canvas.getScene()->items().size(), freshCanvas.getScene()->items().size());

    // The unchanged widgets are the same objects; the edited ones were built again.
    for (const std::string name : {"P2", "P4", "P6", "W1", "Lbl1", "DIn1"}) {
        EXPECT_TRUE(stillDrawnAsBefore(name)) << name;
    }
    EXPECT_FALSE(stillDrawnAsBefore("P1"));
    EXPECT_FALSE(stillDrawnAsBefore("P5"));
    EXPECT_EQ(graphics->getWidgetByName("P3"), nullptr);

    // An item filed under a key other than its name: everything is built again, and a taken name renamed.
    Circuit renamed = after;
    DesignItem twin = renamed.items.at("P2");
    twin.x = 200;
    renamed.items.emplace("P2copy", twin);
    graphics->rebuildWidgets(renamed);
    EXPECT_EQ(graphics->getWidgets().size(), renamed.items.size());
    EXPECT_FALSE(stillDrawnAsBefore("P4"));
}

// Tells which widgets a rebuild built.
class BuildRecordingGraphics : public CircuitGraphics {
public:
    using CircuitGraphics::CircuitGraphics;
    WidgetBase* buildWidgetFromItem(DesignItem& item) override {
        built.push_back(item.attributes.at("Name"));
        return CircuitGraphics::buildWidgetFromItem(item);
    }
    std::vector<std::string> built;
};

// A widget under the pointer is built again, unchanged as it is, so that the new one gets its hover look; the
// pointer is looked for once per rebuild, and only the widgets near it are asked exactly.
TEST_F(CircuitGraphicsTest, ARebuildBuildsTheWidgetUnderThePointerAgain) {
    graphics.reset();
    auto recording = std::make_unique<BuildRecordingGraphics>(canvas, &gridStep, theme(), builder, factory);
    BuildRecordingGraphics& board = *recording;
    graphics = std::move(recording);
    ASSERT_NO_FATAL_FAILURE(board_test::showWithPointerParked(canvas, QSize(800, 600)));
    Circuit placed;
    for (const char* name : {"R1", "R2", "R3"}) {
        const double x = 40.0 * (name[1] - '1');
        placed.items.emplace(name, item(CircuitItemsSpec::Resistor, name, x, 0));
    }
    board.rebuildWidgets(placed);
    canvas.centerAt(40, 0, 1.0);
    QApplication::processEvents();
    const auto rebuildAsItStands = [&] {
        board.built.clear();
        const std::unique_ptr<Design> same = board.getDesign();
        board.rebuildWidgets(*same);
        return board.built;
    };
    const auto boundaryOf = [&](const std::string& name) {
        return dynamic_cast<const CanvasWidgetPainter*>(board.getWidgetByName(name)->painter.get())->getBoundary();
    };
    QGraphicsView* view = canvas.getView();

    // Over the middle part, and over the very edge of its shape, where its bounds end too.
    const QRectF bounds = boundaryOf("R2")->sceneBoundingRect();
    for (const QPointF& spot : {bounds.center(), QPointF(bounds.left() + 0.5, bounds.center().y())}) {
        SCOPED_TRACE(spot.x());
        ASSERT_TRUE(board_test::pointerTo(view->viewport()->mapToGlobal(view->mapFromScene(spot))));
        if (!boundaryOf("R2")->isUnderMouse()) {
            continue; // the pixel grid put the pointer just outside the shape
        }
        EXPECT_EQ(rebuildAsItStands(), std::vector<std::string>{"R2"});
    }

    // Away from every part, all of them stay.
    ASSERT_TRUE(board_test::parkPointer());
    EXPECT_TRUE(rebuildAsItStands().empty());
    canvas.hide();
}

} // namespace
