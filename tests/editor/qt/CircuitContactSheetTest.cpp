#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PainterFixture.h"
#include "editor/qt/painters/CircuitPainters.h"
#include "editor/qt/painters/NodePainter.h"
#include "model/items/ItemOrientation.h"
#include "model/sources/c/CPortParser.h"
#include "support/TempDir.h"

using painter_test::color;
using painter_test::PainterTest;
using painter_test::theme;

namespace {

constexpr double kCellWidth = 90;
constexpr double kCellHeight = 70;
constexpr int kColumns = 7;

// Every circuit kind laid out on one scene as the circuit board shows it, with the markers of where their pins meet,
// rendered to a picture. Set OSTREL_CIRCUIT_SHEET to a PNG path to keep the picture and look at it.
class CircuitContactSheetTest : public PainterTest {
protected:
    CircuitContactSheetTest() {
        scene.setBackgroundBrush(color("circuit_background"));
        mPx = theme().getmPx();
        project.projectUrl = folder.str();
        project.sheets["motor_control"] =
            CircuitSheet{"motor_control", {"speed_ref", "enable"}, {"pwm_a", "pwm_b"}, {}};
        ostrel_test::writeFile(folder / "pi.v", "module pi(input [31:0] error, input hold, output [31:0] command, "
                                                "input clk, input prop, input phy_clk, input phy_update, "
                                                "input [23:0] dt, input reset);\nendmodule\n");
    }

    // Builds the item's painter the way the circuit graphics does: paint, refresh the item's own entry, paint again.
    DesignItem& place(std::unique_ptr<DesignItem> made, double x, double y, std::complex<double> turn = {1, 0}) {
        DesignItem& item = items.emplace_back(*made);
        item.x = x;
        item.y = y;
        item.orientation = turn;
        painters.push_back(createCircuitPainter(item.spec.typeName, scene, theme(), mPx));
        painters.back()->setItem(&item);
        painters.back()->paint();
        factory.updateItemSpec(item, project);
        painters.back()->paint();
        return item;
    }

    std::unique_ptr<DesignItem> named(CircuitItemsSpec::ID kind, std::map<std::string, std::string> attributes = {}) {
        auto item = make(kind);
        item->attributes["Name"] = item->spec.shortName + "1";
        if (item->spec.valueShowable) {
            item->attributes["ShowValue"] = "true";
        }
        for (auto& [key, value] : attributes) {
            item->attributes[key] = value;
        }
        return item;
    }

    std::unique_ptr<DesignItem> wire(double length) {
        return named(CircuitItemsSpec::Wire, {{"length", std::to_string(length)}});
    }

    // One marker per pad position, counted over every placed item.
    void markNodes() {
        std::map<Position<double>, int> counts;
        for (const DesignItem& item : items) {
            for (const DesignItemPad& pad : item.spec.pads) {
                ++counts[boardPoint(item, pad)];
            }
        }
        for (const auto& [position, count] : counts) {
            nodes.push_back(std::make_unique<NodePainter>(&scene, &theme(), position, count));
        }
    }

    QImage render() {
        const QRectF source = scene.itemsBoundingRect().adjusted(-20, -20, 20, 20);
        QImage image(source.size().toSize(), QImage::Format_ARGB32);
        image.fill(color("circuit_background"));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(QPointF(0, 0), source.size()), source);
        painter.end();
        origin = source.topLeft();
        return image;
    }

    // Pixels of the cell around a design point that differ from the background.
    int inkAround(const QImage& image, double x, double y, double halfWidth, double halfHeight) const {
        int ink = 0;
        const QRgb background = color("circuit_background").rgb();
        for (int py = int((y - halfHeight) * mPx - origin.y()); py < int((y + halfHeight) * mPx - origin.y()); ++py) {
            for (int px = int((x - halfWidth) * mPx - origin.x()); px < int((x + halfWidth) * mPx - origin.x()); ++px) {
                if (image.valid(px, py) && image.pixel(px, py) != background) {
                    ++ink;
                }
            }
        }
        return ink;
    }

    double mPx = 0;
    ostrel_test::TempDir folder;
    ProjectSpec project;
    std::deque<DesignItem> items;
    std::vector<std::unique_ptr<CanvasWidgetPainter>> painters;
    std::vector<std::unique_ptr<NodePainter>> nodes;
    QPointF origin;
};

TEST_F(CircuitContactSheetTest, EveryKindDrawsLikeASchematic) {
    // Every kind of the catalogue in its own cell.
    std::vector<Position<double>> cells;
    for (unsigned kind = 0; kind < CircuitItemsSpec::kindCount; ++kind) {
        const auto id = static_cast<CircuitItemsSpec::ID>(kind);
        std::map<std::string, std::string> attributes;
        switch (id) {
        case CircuitItemsSpec::Wire:
            attributes = {{"length", "20"}};
            break;
        case CircuitItemsSpec::Label:
            attributes = {{"Net", "VCC"}};
            break;
        case CircuitItemsSpec::HierarchicalPin:
            attributes = {{"Name", "clk_in"}};
            break;
        case CircuitItemsSpec::HierarchicalSheet:
            attributes = {{"HierarchicalSheet", "motor_control"}};
            break;
        case CircuitItemsSpec::Block:
            attributes = {{"FileName", "pi.v"}};
            break;
        case CircuitItemsSpec::CBlock:
            attributes = {{"FileName", "missing.c"}};
            break;
        case CircuitItemsSpec::AnalogInput:
            attributes = {{"Port", "3"}};
            break;
        case CircuitItemsSpec::DigitalOutput:
            attributes = {{"Port", "12"}};
            break;
        default:
            break;
        }
        const double x = (kind % kColumns) * kCellWidth;
        const double y = (kind / kColumns) * kCellHeight;
        place(named(id, attributes), x, y);
        cells.push_back({x, y});
    }

    // The resistor and a label under each quarter turn, and a small circuit whose wires meet at a junction.
    const double row = (CircuitItemsSpec::kindCount / kColumns + 1) * kCellHeight;
    const std::complex<double> turns[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 0; i < 4; ++i) {
        place(named(CircuitItemsSpec::Resistor, {{"Name", "R" + std::to_string(i + 2)}}), i * 45, row, turns[i]);
        place(named(CircuitItemsSpec::Label, {{"Net", "out"}}), i * 45, row + 40, turns[i]);
    }
    const double cx = 4 * 45 + 20;
    const double cy = row;
    place(named(CircuitItemsSpec::VoltageDC), cx, cy);
    place(wire(10), cx + 15, cy);
    place(named(CircuitItemsSpec::Resistor, {{"Resistance", "4.7k"}}), cx + 30, cy);
    place(wire(10), cx + 45, cy);
    place(named(CircuitItemsSpec::Capacitor), cx + 50, cy + 10, {0, 1});
    place(named(CircuitItemsSpec::Ground), cx + 50, cy + 25);
    place(wire(20), cx - 10, cy + 10, {0, 1});
    place(wire(60), cx + 20, cy + 20);
    place(named(CircuitItemsSpec::Label, {{"Net", "out"}}), cx + 50, cy, {0, 1});
    markNodes();
    // The highlight states: the resistor selected, the source under the cursor, the long wire and the open pin of
    // the label row offered by the wire tool.
    const std::size_t circuit = items.size() - 9;
    painters[circuit + 2]->highlight();
    painters[circuit]->hoover();
    painters[circuit + 7]->setHint();
    for (const auto& node : nodes) {
        if (node->getPosition() == Position<double>{0, row + 40}) {
            node->showHint();
        }
    }

    const QImage image = render();
    if (const char* keep = std::getenv("OSTREL_CIRCUIT_SHEET")) {
        EXPECT_TRUE(image.save(keep));
    }

    // Every kind left ink in its cell.
    for (unsigned kind = 0; kind < CircuitItemsSpec::kindCount; ++kind) {
        SCOPED_TRACE(catalogue.specs[kind].typeName);
        EXPECT_GT(inkAround(image, cells[kind].x, cells[kind].y, kCellWidth / 2 - 5, kCellHeight / 2 - 5), 20);
    }
    // The junction at the capacitor's foot is a dot; the plain connection of wire and capacitor shows nothing.
    std::map<Position<double>, int> counts;
    for (const auto& node : nodes) {
        counts[node->getPosition()] = node->getPadCount();
    }
    EXPECT_EQ((counts[{cx + 50, cy + 20}]), 3);
    EXPECT_EQ((counts[{cx + 20, cy}]), 2);
    EXPECT_EQ(image.pixelColor(int((cx + 50) * mPx - origin.x()), int((cy + 20) * mPx - origin.y())),
              color("circuit_line"));
}

// C blocks placed from ordinary headers, as the circuit board shows them: the enumerators are the pins, their values
// none; what the source cannot give is the block's message, in red on the block and in its tip. Set
// OSTREL_C_BLOCK_SHEET to a PNG path to look at them.
TEST_F(CircuitContactSheetTest, CBlocksShowTheirEnumeratorsOrWhyNot) {
    ostrel_test::writeFile(folder / "values.c", "#define BASE 0\ntypedef enum ain_e { IN0 = BASE, IN1 = 1 << 2 } "
                                                "AnalogInputs, *AnalogInputsPtr;\n");
    ostrel_test::writeFile(folder / "twice.c", "typedef enum { A, B, A } AnalogInputs;\n");
    ostrel_test::writeFile(folder / "none.c", "int main(void) { return 0; }\n");
    const DesignItem& values = place(named(CircuitItemsSpec::CBlock, {{"FileName", "values.c"}}), 0, 0);
    const DesignItem& twice = place(named(CircuitItemsSpec::CBlock, {{"FileName", "twice.c"}}), kCellWidth, 0);
    const DesignItem& none = place(named(CircuitItemsSpec::CBlock, {{"FileName", "none.c"}}), 2 * kCellWidth, 0);
    const QImage image = render();
    if (const char* keep = std::getenv("OSTREL_C_BLOCK_SHEET")) {
        EXPECT_TRUE(image.save(keep));
    }

    EXPECT_EQ(values.error, "");
    std::vector<std::string> pins;
    for (const DesignItemPad& pad : values.spec.pads) {
        pins.push_back(pad.name);
    }
    EXPECT_EQ(pins, (std::vector<std::string>{"IN0", "IN1"}));

    const auto shown = [this](const DesignItem& item, std::size_t index) {
        std::string said;
        for (const DesignItemReprText& text : item.spec.texts) {
            if (text.color == "circuit_red") {
                said += text.text;
            }
        }
        std::erase(said, ' ');
        std::string error = item.error;
        std::erase(error, ' ');
        EXPECT_EQ(said, error);
        EXPECT_TRUE(item.spec.pads.empty());
        const auto* painter = dynamic_cast<const CanvasWidgetPainter*>(painters[index].get());
        EXPECT_EQ(painter->getBoundary()->toolTip().toStdString(), item.error);
    };
    EXPECT_EQ(twice.error, "Line 1: the port A is declared more than once");
    shown(twice, 1);
    EXPECT_EQ(none.error, ostrel::CParser::kNoPortEnumeration);
    shown(none, 2);
}

} // namespace
