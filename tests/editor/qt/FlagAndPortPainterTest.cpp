#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGuiApplication>

#include <string>
#include <vector>

#include "PainterFixture.h"
#include "editor/qt/painters/FlagPainters.h"
#include "editor/qt/painters/IOPortPainter.h"

using painter_test::kTurns;
using painter_test::PainterTest;

namespace {

constexpr double kFlagMPx = 8.0;

// The flag's length in design units, measured independently of the painters: the text's advance in the default
// font at point size 3 mPx, whole units, plus 8.
int flagLength(const std::string& text) {
    QFont font = QGuiApplication::font();
    font.setPointSize(static_cast<int>(3 * kFlagMPx));
    return static_cast<int>(QFontMetricsF(font).horizontalAdvance(QString::fromStdString(text)) / kFlagMPx) + 8;
}

class FlagPainterTest : public PainterTest {};

// Under each quarter turn the pin lies at the middle of one side of the flag, which extends away from it as long as
// its text needs; the text runs along the flag.
TEST_F(FlagPainterTest, FlagsAreSizedFromTheirTextUnderEachOrientation) {
    for (const std::string net : {"", "VCC", "motor_phase_current"}) {
        const double L = flagLength(net);
        struct Expected {
            QRectF boundary; // design units
            DesignItemReprText text;
        };
        const Expected expected[] = {
            {{-L, -4, L, 8}, {3 - L, 0, 0, net, ""}},
            {{-4, -L, 8, L}, {-1, 2 - L, 90, net, ""}},
            {{0, -4, L, 8}, {4, 0, 0, net, ""}},
            {{-4, 0, 8, L}, {1, L - 4, 270, net, ""}},
        };
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(net + " " + kTurns[i].name);
            auto label = make(CircuitItemsSpec::Label);
            label->attributes["Net"] = net;
            label->orientation = kTurns[i].orientation;
            auto painter = paintWith<LabelPainter>(*label, kFlagMPx);
            const QRectF& e = expected[i].boundary;
            EXPECT_EQ(painter->getBoundary()->rect(),
                      QRectF(e.x() * kFlagMPx, e.y() * kFlagMPx, e.width() * kFlagMPx, e.height() * kFlagMPx));
            ASSERT_EQ(label->spec.texts.size(), 1u);
            EXPECT_EQ(label->spec.texts[0], expected[i].text);
            ASSERT_EQ(painter->getTextItems().size(), 1u);
            const QGraphicsPathItem* text = painter->getTextItems()[0];
            EXPECT_EQ(text->pos(), QPointF(expected[i].text.x * kFlagMPx, (expected[i].text.y + 1.5) * kFlagMPx));
            EXPECT_EQ(text->rotation(), expected[i].text.rotation);
            // The body runs from 1 - L to -2 and points at the pin.
            ASSERT_EQ(label->spec.lines.size(), 6u);
            EXPECT_EQ(label->spec.lines[0], (DesignItemReprLine{1 - L, 3, -2, 3}));
            EXPECT_EQ(label->spec.lines[5], (DesignItemReprLine{-1, 0, 0, 0}));
            // The drawn stem ends at the pin, turned with the item.
            const QLineF stem = painter->getLineItems()[5]->line();
            EXPECT_EQ(stem.p2(), QPointF(0, 0));
            EXPECT_EQ(stem.p1(),
                      QPointF(-kFlagMPx * kTurns[i].orientation.real(), -kFlagMPx * kTurns[i].orientation.imag()));
            // The flag's text is its label: no name.
            EXPECT_EQ(painter->getNameItem(), nullptr);
            painter->erase();
        }
    }
    // An empty net makes the shortest flag: 8 units, its text at (-5, 0).
    EXPECT_EQ(flagLength(""), 8);
}

TEST_F(FlagPainterTest, SheetPinIsALabelOfItsNameWithABar) {
    auto label = make(CircuitItemsSpec::Label);
    label->attributes["Net"] = "clk_in";
    auto pin = make(CircuitItemsSpec::HierarchicalPin);
    pin->attributes["Name"] = "clk_in";
    pin->attributes["Net"] = "ignored";
    auto labelPainter = paintWith<LabelPainter>(*label, kFlagMPx);
    auto pinPainter = paintWith<HierarchicalPinPainter>(*pin, kFlagMPx);

    ASSERT_EQ(pin->spec.lines.size(), 8u);
    EXPECT_EQ(std::vector<DesignItemReprLine>(pin->spec.lines.begin(), pin->spec.lines.begin() + 6), label->spec.lines);
    EXPECT_EQ(pin->spec.lines[6], (DesignItemReprLine{-2, 3, -2, 6}));
    EXPECT_EQ(pin->spec.lines[7], (DesignItemReprLine{-2, -3, -2, -6}));
    EXPECT_EQ(pin->spec.texts, label->spec.texts);
    EXPECT_EQ(pinPainter->getBoundary()->rect(), labelPainter->getBoundary()->rect());
    EXPECT_EQ(pinPainter->getNameItem(), nullptr);
}

TEST_F(FlagPainterTest, AnOrientationOffTheQuarterTurnsKeepsTheRectangleAndDrawsNoText) {
    auto label = make(CircuitItemsSpec::Label);
    label->orientation = {0.6, 0.8};
    auto painter = paintWith<LabelPainter>(*label, kFlagMPx);
    EXPECT_EQ(painter->getBoundary()->rect(), QRectF(-0.5, -0.5, 1, 1));
    EXPECT_TRUE(label->spec.texts.empty());
    EXPECT_EQ(label->spec.lines.size(), 6u);
}

// A port of the unit is labelled with the unit port it uses, never with its name.
TEST_F(FlagPainterTest, UnitPortsShowTheirPortInsteadOfTheirName) {
    struct Case {
        CircuitItemsSpec::ID kind;
        const char* port;
        const char* shown;
    };
    const Case cases[] = {
        {CircuitItemsSpec::AnalogInput, "-1", "AIn : Disabled"},
        {CircuitItemsSpec::AnalogInput, "3", "AIn : 3"},
        {CircuitItemsSpec::AnalogOutput, "0", "AOut : 0"},
        {CircuitItemsSpec::DigitalInput, "-1", "DIn : Disabled"},
        {CircuitItemsSpec::DigitalOutput, "12", "DOut : 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        auto port = make(c.kind);
        port->attributes["Port"] = c.port;
        port->attributes["Name"] = "never shown";
        auto painter = paintWith<IOPortPainter>(*port, kFlagMPx);
        EXPECT_EQ(painter->getName(), c.shown);
        ASSERT_NE(painter->getNameItem(), nullptr);
        EXPECT_EQ(painter->getNameItem()->path(), painting::textPath(c.shown, kFlagMPx));
        painter->erase();
    }
}

} // namespace
