/*
 * Drives the text button through real Qt widgets: each test builds a button from a record and an
 * asset manager with ten-pixel layout units, takes the frame it shows, and checks sizes, style
 * sheets and where mouse events end up. The events are sent to the label. What the button consumes
 * stops there, and what it leaves alone travels on to the label's parent, where a counting event
 * filter on the frame sees it. The tests own the frame through a unique_ptr declared after the
 * button, so when both run out of scope the frame is destroyed first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MouseEventCount.h"
#include "support/LogCapture.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/assets/QtAssetManager.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"

namespace {

class QtTextButtonWidgetTest : public testing::Test {
protected:
    void SetUp() override {
        manager.loadColor("background", "#FFFFFF");
        manager.loadColor("foreground", "#000000");
        manager.loadColor("error", "#EE0000");
        manager.loadColor("button", "#2687fb");
        manager.loadColor("button_text", "#FFFFFF");
        manager.loadColor("button_disabled", "#DADADA");
        manager.loadColor("button_text_disabled", "#4C4C4C");
        manager.loadColor("text", "#4C4C4C");
        manager.loadFont("normal", "Arial", 10, 400, false);
        manager.loadFont("button", "Arial", 10, 700, false);
        manager.loadFont("error", "Arial", 10, 900, false);
    }

    // Makes a fresh record for each button, which takes ownership of it. Sizes are layout units:
    // at 10 pixels a unit the height of 4.5 becomes 45 pixels and the paddings become 10 and 20.
    // The background and error names keep the record's defaults, which resolve to #FFFFFF and
    // #EE0000 here.
    std::unique_ptr<WidgetAttributes> applyLook(float width) {
        auto look = std::make_unique<WidgetAttributes>();
        look->foregroundColor = "button_text";
        look->fieldColor = "button";
        look->font = "button";
        look->width = width;
        look->height = 4.5f;
        look->paddingTop = 1.0f;
        look->paddingBottom = 2.0f;
        return look;
    }

    // The face's style sheet as the button writes it, at a layout unit of 10 pixels.
    static std::string face(const std::string& background, const std::string& text, const std::string& padding) {
        // The tests compare the whole text, so the uneven spaces and the radius with its six
        // decimals must match the button's output character for character.
        return "background:" + background + "; color:" + text +
               "; border-radius :5.000000px;  padding-left: " + padding + "px;  padding-right: " + padding + "px;";
    }

    // Being a fixture member, it outlives the buttons, which look colours up in it again when they
    // are enabled, disabled or recoloured.
    ostrel_test::TenPixelAssets manager;
};

TEST_F(QtTextButtonWidgetTest, BuildsAFaceInAFrameFromItsAttributes) {
    QtTextButtonWidget button("Apply", applyLook(14.0f), &manager);
    std::unique_ptr<QWidget> frame(static_cast<QWidget*>(button.getShowable()));
    ASSERT_EQ(frame.get(), button.frame.data());
    EXPECT_EQ(frame->parent(), nullptr);
    EXPECT_TRUE(button.enabled);
    EXPECT_EQ(frame->styleSheet().toStdString(), "background:#FFFFFF; border: 0px;");
    EXPECT_EQ(frame->cursor().shape(), Qt::ArrowCursor);
    // QMargins takes left, top, right, bottom: the top padding of 1 unit gives 10, the bottom
    // padding of 2 gives 20, and the sides were not set.
    EXPECT_EQ(frame->layout()->contentsMargins(), QMargins(0, 10, 0, 20));
    EXPECT_EQ(frame->layout()->spacing(), 0);

    EXPECT_EQ(button.label->parentWidget(), frame.get());
    EXPECT_EQ(button.label->text(), "Apply");
    // Equal minimum and maximum fix the width at 14 units of 10 pixels. For the height only the
    // upper bound of 45 is checked.
    EXPECT_EQ(button.label->minimumWidth(), 140);
    EXPECT_EQ(button.label->maximumWidth(), 140);
    EXPECT_EQ(button.label->maximumHeight(), 45);
    EXPECT_EQ(button.label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(button.label->font().weight(), 700);
    EXPECT_EQ(button.label->styleSheet().toStdString(), face("#2687fb", "#FFFFFF", "0"));

    EXPECT_EQ(button.errorLabel->parentWidget(), frame.get());
    EXPECT_EQ(button.errorLabel->text(), "");
    EXPECT_EQ(button.errorLabel->font().weight(), 900);
    EXPECT_EQ(button.errorLabel->styleSheet().toStdString(), "background:#FFFFFF; color:#EE0000;");

    button.setText("Create");
    EXPECT_EQ(button.label->text(), "Create");
}

TEST_F(QtTextButtonWidgetTest, OnlyAFreeWidthGetsSideAirAndOnlyAPositiveOneIsFixed) {
    // Both widths leave the label free to size itself, but they differ in padding: -1 gives one
    // layout unit, 10 pixels, on each side, while 0 gives none. QWIDGETSIZE_MAX is Qt's value for
    // a widget without a maximum.
    for (float width : {-1.0f, 0.0f}) {
        SCOPED_TRACE(width);
        QtTextButtonWidget button("Go", applyLook(width), &manager);
        std::unique_ptr<QWidget> frame(static_cast<QWidget*>(button.getShowable()));
        EXPECT_EQ(button.label->styleSheet().toStdString(), face("#2687fb", "#FFFFFF", width < 0 ? "10" : "0"));
        EXPECT_EQ(button.label->minimumWidth(), 0);
        EXPECT_EQ(button.label->maximumWidth(), QWIDGETSIZE_MAX);
    }
}

TEST_F(QtTextButtonWidgetTest, DisablingRecoloursAndStopsTheCallbacks) {
    QtTextButtonWidget button("Apply", applyLook(14.0f), &manager);
    std::unique_ptr<QWidget> frame(static_cast<QWidget*>(button.getShowable()));
    int presses = 0;
    button.SetLeftPressCallback([&presses] { ++presses; });

    button.disable();
    EXPECT_FALSE(button.enabled);
    EXPECT_EQ(button.label->styleSheet().toStdString(), face("#DADADA", "#4C4C4C", "0"));
    {
        // The two messages show that the button's handlers ran while it was disabled, so it is the
        // callback that is held back and not the event handling.
        ostrel_test::LogCapture log;
        ostrel_test::MouseEventCount passed;
        frame->installEventFilter(&passed);
        QTest::mouseClick(button.label, Qt::LeftButton);
        EXPECT_EQ(presses, 0);
        EXPECT_EQ(passed.events, 0); // consumed all the same
        EXPECT_TRUE(log.contains("Left button pressed."));
        EXPECT_TRUE(log.contains("Left button released."));
    }

    // Recolouring by name leaves the flag alone; enabling restores the attributes' colours.
    button.buttonStyle("no such colour", "text");
    EXPECT_EQ(button.label->styleSheet().toStdString(), face("#FFFFFF", "#4C4C4C", "0")); // first name stands in
    EXPECT_FALSE(button.enabled);
    button.enable();
    EXPECT_TRUE(button.enabled);
    EXPECT_EQ(button.label->styleSheet().toStdString(), face("#2687fb", "#FFFFFF", "0"));
    // The callback set before disabling is still in place, so enabling needs no second
    // registration.
    QTest::mouseClick(button.label, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

TEST_F(QtTextButtonWidgetTest, PressesAndReleasesAreConsumedMovesAndTheMiddleButtonAreNot) {
    QtTextButtonWidget button("Apply", applyLook(14.0f), &manager);
    std::unique_ptr<QWidget> frame(static_cast<QWidget*>(button.getShowable()));
    std::vector<std::string> calls;
    ostrel_test::MouseEventCount passed;
    frame->installEventFilter(&passed);

    // No callbacks yet: left and right are still the button's.
    QTest::mouseClick(button.label, Qt::LeftButton);
    QTest::mouseClick(button.label, Qt::RightButton);
    EXPECT_EQ(passed.events, 0);

    // Each callback adds its own name to one shared list, so a single comparison checks which ones
    // ran, how often and in what order.
    button.SetLeftPressCallback([&calls] { calls.push_back("left press"); });
    button.SetLeftReleaseCallback([&calls] { calls.push_back("left release"); });
    button.SetRightPressCallback([&calls] { calls.push_back("right press"); });
    button.SetRightReleaseCallback([&calls] { calls.push_back("right release"); });
    button.SetMouseMoveCallback([&calls] { calls.push_back("move"); });

    // A double click as the window system delivers it.
    QTest::mousePress(button.label, Qt::LeftButton);
    QTest::mouseRelease(button.label, Qt::LeftButton);
    QTest::mouseDClick(button.label, Qt::LeftButton);
    QTest::mouseRelease(button.label, Qt::LeftButton);
    QTest::mouseClick(button.label, Qt::RightButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"left press", "left release", "left press", "left release",
                                               "right press", "right release"}));
    EXPECT_EQ(passed.events, 0);

    calls.clear();
    QTest::mouseClick(button.label, Qt::MiddleButton);
    // A move has no button as its cause, hence NoButton, and the held left button goes into the
    // second argument, as in a drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(2, 2), button.label->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button.label, &drag);
    EXPECT_TRUE(calls.empty());
    // The middle press, the middle release and the move each reach the frame once.
    EXPECT_EQ(passed.events, 3);
}

TEST_F(QtTextButtonWidgetTest, ClicksAfterTheButtonHasGoneReachNothingOfIt) {
    auto button = std::make_unique<QtTextButtonWidget>("Apply", applyLook(14.0f), &manager);
    std::unique_ptr<QWidget> frame(static_cast<QWidget*>(button->getShowable()));
    // A QPointer turns null when its object is deleted, so the assertion below proves that the
    // label lives on with the frame after the button is gone, and that the click has a real
    // target.
    QPointer<QLabel> label = button->label;
    int presses = 0;
    button->SetLeftPressCallback([&presses] { ++presses; });
    button.reset();
    ASSERT_FALSE(label.isNull());
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(presses, 0);
}

} // namespace
