/*
 * Checks the panel beside the time ruler: where its two buttons sit, what they show at first, and
 * which mouse input makes it publish. Presses and releases go to the buttons' own widgets, and a
 * callback on the control counts the events that come out, so the path from button to subscriber
 * is covered as a whole.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include <memory>

#include "waveviewer/qt/MouseInput.h"
#include "waveviewer/qt/lanes/TimeLaneControl.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"

using namespace mouse_input;
using ostrel_test::adopt;
using ostrel_test::lightTheme;

TEST(TimeLaneControl, ShowsTheTimeTextAtTheLeftAndTheMeasurementSwitchAtTheRight) {
    wave_viewer::TimeLaneControl control(&lightTheme());
    auto window = adopt(control.getShowable());
    const int mPx = lightTheme().getmPx();
    window->resize(35 * mPx, 5 * mPx);
    window->show();
    EXPECT_EQ(window->objectName(), "TimeLaneControl");
    EXPECT_TRUE(window->styleSheet().contains("background: #333333; border-right: 1px solid #888888;"));
    auto* text = dynamic_cast<QtTextButtonWidget*>(control.deltaTimeButton.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->label->text(), "dt");
    EXPECT_EQ(control.measurementButton->getIcon(), "flags_white");
    auto* timeWidget = static_cast<QWidget*>(control.deltaTimeButton->getShowable());
    auto* switchWidget = static_cast<QWidget*>(control.measurementButton->getShowable());
    EXPECT_EQ(timeWidget->x(), mPx);
    // QRect::right() is the last column inside the rectangle, so adding 1 gives the outer edge;
    // both buttons then keep the same mPx distance from their side of the panel.
    EXPECT_EQ(switchWidget->geometry().right() + 1, window->width() - mPx);
}

TEST(TimeLaneControl, EachReleaseOfTheMeasurementSwitchPublishesOneEvent) {
    wave_viewer::TimeLaneControl control(&lightTheme());
    auto window = adopt(control.getShowable());
    int published = 0;
    control.addCallback([&published](const wave_viewer::TimeLaneControlEventsDTO&) { ++published; });
    auto* flags = static_cast<QWidget*>(control.measurementButton->getShowable());
    auto* time = static_cast<QWidget*>(control.deltaTimeButton->getShowable());

    press(flags);
    EXPECT_EQ(published, 0) << "a press alone";
    release(flags);
    EXPECT_EQ(published, 1);
    // Whatever icon the switch shows, the same event.
    control.measurementButton->setIcon("flags_blue");
    // The count is never reset, so each later expectation is a running total: one more event here,
    // and still 2 after the input that must publish nothing.
    press(flags);
    release(flags);
    EXPECT_EQ(published, 2);
    // A right click on the switch and a click on the time text publish nothing.
    press(flags, Qt::RightButton);
    release(flags, Qt::RightButton);
    press(time);
    release(time);
    EXPECT_EQ(published, 2);
}
