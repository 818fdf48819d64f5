/*
 * Drives the digital and analog dashboard widgets through their Qt labels, line edits and mouse or
 * key events, and checks layout, icons, clamping and reports. The fixture supplies the shared
 * light theme and a callback that collects reported values, so a test sees both what a widget
 * shows and what it passes on. Expected geometry is computed from the theme's mPx and cut to whole
 * pixels. Tests that send input first put the widget into a shown window; the others work on a
 * widget without one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/NumberText.h"
#include "dashboard/qt/AnalogWidgets.h"
#include "dashboard/qt/DashboardTestSupport.h"
#include "dashboard/qt/DigitalWidgets.h"
#include "editor/qt/BoardTestSupport.h"
#include "support/qt/QtDecimalCommaLocale.h"
#include "widgets/qt/ShownToolTip.h"

namespace {

constexpr double kWidgetNaN = std::numeric_limits<double>::quiet_NaN();

// A shown window holding one dashboard widget at its origin.
class Hosted {
public:
    explicit Hosted(DashboardSignalWidget& widget) {
        host.resize(400, 200);
        auto* root = static_cast<QWidget*>(widget.getShowable());
        // The host becomes the container's Qt parent and deletes it when it is destroyed. The
        // tests declare the widget before its Hosted, so the host goes first and the widget object
        // after it.
        root->setParent(&host);
        root->move(0, 0);
        // Changing the parent hides a widget, so it has to be shown explicitly or it would stay
        // invisible in the shown host.
        root->show();
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    QWidget host;
};

int mPx() {
    return dashboard_test::lightTheme().getmPx();
}

// Turns a length in mPx into whole pixels, cutting toward zero: if mPx were 3, units(0.5) would be
// 1, not 2.
int units(double u) {
    return static_cast<int>(std::trunc(u * mPx()));
}

class DashboardWidgets : public testing::Test {
protected:
    QtAssetManager& theme = dashboard_test::lightTheme();
    std::vector<double> reported;
    // Holds a pointer to the fixture, so it may run only while the fixture lives. Each test gets a
    // fixture of its own, so reported starts out empty.
    SingleSignalWidget::ValueCallback record = [this](double v) { reported.push_back(v); };
};

TEST_F(DashboardWidgets, FreshWidgetsAreLaidOutInTheirContainerInStackingOrder) {
    DigitalMeasurementWidget indicator(theme);
    DigitalActuatorWidget toggle(theme);
    AnalogMeasurementWidget bar(theme);
    AnalogActuatorWidget knob(theme);

    for (DashboardSignalWidget* widget : std::vector<DashboardSignalWidget*>{&indicator, &toggle, &bar, &knob}) {
        EXPECT_EQ(widget->container()->size(), QSize(units(30), units(10)));
        EXPECT_EQ(widget->nameLabel()->text(), "...");
        EXPECT_EQ(widget->nameLabel()->pos(), QPoint(units(1), units(2)));
        EXPECT_EQ(widget->getShowable(), widget->container());
    }

    // Digital: button, line, name label, bottom to top.
    for (auto [widget, button] : std::vector<std::pair<DashboardSignalWidget*, QtIconButtonWidget*>>{
             {&indicator, &indicator.indicatorButton()}, {&toggle, &toggle.switchButton()}}) {
        // Qt keeps sibling widgets in stacking order here, a later child covering an earlier one,
        // so the index checks what lies on top of what.
        const QObjectList& children = widget->container()->children();
        ASSERT_EQ(children.size(), 3);
        EXPECT_EQ(children[0], button->label.data());
        EXPECT_EQ(children[2], widget->nameLabel());
        EXPECT_EQ(button->label->geometry(), QRect(units(25), units(2), units(4), units(4)));
        EXPECT_EQ(static_cast<QWidget*>(children[1])->geometry(), QRect(0, units(7), units(30), 1));
    }
    EXPECT_EQ(indicator.indicatorButton().getIcon(), "gray_indicator");
    EXPECT_EQ(toggle.switchButton().getIcon(), "switch_off");

    // Analog: track, fill, name, then the value text (and the knob on top of everything).
    EXPECT_EQ(bar.fillBar()->geometry(), QRect(0, units(7), units(15), 3));
    EXPECT_EQ(bar.valueLabel()->text(), "0.0");
    EXPECT_EQ(bar.valueLabel()->geometry(), QRect(units(14), units(2), units(15), units(3)));
    EXPECT_EQ(bar.container()->children().size(), 4);
    EXPECT_EQ(bar.container()->children().back(), bar.valueLabel());

    EXPECT_EQ(knob.valueEditor().label->text(), "asdf");
    // The bar is 3 pixels high from 7 mPx down, so its middle is at 7 mPx + 1.5. A knob 3 mPx tall
    // centred there starts 1.5 mPx higher, at 5.5 mPx + 1.5; with an mPx of 10 that is 56.5, cut
    // to 56.
    EXPECT_EQ(knob.knobButton().label->geometry(),
              QRect(units(25), static_cast<int>(std::trunc(mPx() * 5.5 + 1.5)), units(3), units(3)));
    EXPECT_EQ(knob.container()->children().back(), knob.knobButton().label.data());
    EXPECT_EQ(knob.knobButton().getIcon(), "knob");
}

TEST_F(DashboardWidgets, DigitalIconsShowOnFromOneHalfAndOffForNaN) {
    struct Case {
        double value;
        bool on;
        double stored;
    };
    // The stored values show the clamp to the default range [0, 1]: 2.0 becomes 1.0 and -1.0
    // becomes 0.0, while 0.4999 is stored as it is and not rounded to the state shown.
    for (const Case& c : std::vector<Case>{
             {0.5, true, 0.5}, {0.4999, false, 0.4999}, {2.0, true, 1.0}, {-1.0, false, 0.0}, {1.0, true, 1.0}}) {
        SCOPED_TRACE(c.value);
        DigitalMeasurementWidget indicator(theme);
        DigitalActuatorWidget toggle(theme);
        indicator.setValue(c.value);
        toggle.setValue(c.value);
        EXPECT_EQ(indicator.indicatorButton().getIcon(), c.on ? "blue_indicator" : "gray_indicator");
        EXPECT_EQ(toggle.switchButton().getIcon(), c.on ? "switch_on" : "switch_off");
        EXPECT_EQ(indicator.getValue(), c.stored);
        EXPECT_EQ(toggle.getValue(), c.stored);
    }
    // A value that is not a number passes the clamp and shows off, whether set or read from text.
    DigitalMeasurementWidget indicator(theme);
    DigitalActuatorWidget toggle(theme);
    // Both start out on, so the off icons below prove that NaN changed them rather than that
    // nothing happened.
    indicator.setValue(1.0);
    toggle.setValue(1.0);
    indicator.setValue(kWidgetNaN);
    toggle.setValueStr("nan");
    EXPECT_TRUE(std::isnan(indicator.getValue()));
    EXPECT_EQ(indicator.indicatorButton().getIcon(), "gray_indicator");
    EXPECT_EQ(toggle.switchButton().getIcon(), "switch_off");
    indicator.setValueStr(" 0.7 V");
    EXPECT_EQ(indicator.indicatorButton().getIcon(), "blue_indicator");
}

TEST_F(DashboardWidgets, SwitchPressGoesToOneOnlyFromExactZeroAndReportsEveryToggle) {
    DigitalActuatorWidget toggle(theme);
    Hosted hosted(toggle);
    toggle.registerCallback(record);
    QLabel* face = toggle.switchButton().label;

    // 0.3 looks off but is not exactly zero, so the first press goes to 0 and only the second to
    // 1: the stored value decides, not the icon. The 0.3 itself is missing from the reports
    // because setValue does not report.
    toggle.setValue(0.3);
    EXPECT_EQ(toggle.switchButton().getIcon(), "switch_off");
    QTest::mouseClick(face, Qt::LeftButton);
    EXPECT_EQ(toggle.getValue(), 0.0);
    QTest::mouseClick(face, Qt::LeftButton);
    EXPECT_EQ(toggle.getValue(), 1.0);
    EXPECT_EQ(toggle.switchButton().getIcon(), "switch_on");
    EXPECT_EQ(reported, (std::vector<double>{0.0, 1.0}));

    // What the window system delivers for a double click: two presses, two toggles, two reports.
    reported.clear();
    // The switch stands at 1 here, so two toggles give 0 and then 1 again. If the double-click
    // event were not taken as a press, only the 0 would be reported.
    QTest::mousePress(face, Qt::LeftButton);
    QTest::mouseRelease(face, Qt::LeftButton);
    QTest::mouseDClick(face, Qt::LeftButton);
    QTest::mouseRelease(face, Qt::LeftButton);
    EXPECT_EQ(reported, (std::vector<double>{0.0, 1.0}));

    // Right button: nothing.
    QTest::mouseClick(face, Qt::RightButton);
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(DashboardWidgets, MeasurementBarShowsTheValueUnclampedWhileTheBarSaturates) {
    struct Case {
        double value, min, max;
        int fill;
        std::string text;
    };
    // The fill is the value's share of the range times 30 mPx, held between none and all: 1500 in
    // [0, 3000] is one half, so 15 mPx. With min equal to max there is no share to take; the bar
    // is empty at that value and full above it. NaN leaves it empty.
    for (const Case& c : std::vector<Case>{{0.5, 0, 1, units(15), "0.50V"},
                                           {2.0, 0, 1, units(30), "2.0V"},
                                           {-1.0, 0, 1, 0, "-1.0V"},
                                           {1500, 0, 3000, units(15), "1.50e3V"},
                                           {5, 5, 5, 0, "5.0V"},
                                           {6, 5, 5, units(30), "6.0V"},
                                           {kWidgetNaN, 0, 1, 0, "nanV"}}) {
        SCOPED_TRACE(c.text);
        AnalogMeasurementWidget bar(theme);
        bar.setSignalUnits("V");
        bar.setMin(c.min);
        bar.setMax(c.max);
        bar.setValue(c.value);
        EXPECT_EQ(bar.fillBar()->width(), c.fill);
        EXPECT_EQ(bar.fillBar()->height(), 3);
        EXPECT_EQ(bar.valueLabel()->text().toStdString(), c.text);
        // NaN is unequal even to itself, so this comparison could not pass for it.
        if (!std::isnan(c.value)) {
            EXPECT_EQ(bar.getValue(), c.value);
        }
    }
}

TEST_F(DashboardWidgets, ActuatorClampsAndMovesItsKnobAlongTheBar) {
    struct Case {
        double value, min, max, stored;
        double fraction;
    };
    for (const Case& c : std::vector<Case>{{0.5, 0, 1, 0.5, 0.5},
                                           {2.0, 0, 1, 1.0, 1.0},
                                           {-3, 0, 1, 0.0, 0.0},
                                           {2.5, 0, 10, 2.5, 0.25},
                                           {7, 5, 5, 5, 0.0}}) {
        SCOPED_TRACE(c.value);
        AnalogActuatorWidget knob(theme);
        // The range goes in before the value, because a new bound does not touch a value already
        // stored. The other way round, 2.5 would be clamped to the default maximum of 1 and stay
        // there.
        knob.setMin(c.min);
        knob.setMax(c.max);
        knob.setValue(c.value);
        EXPECT_EQ(knob.getValue(), c.stored);
        // The knob is 3 mPx wide on a bar of 30, so its left edge travels only 27. For 2.5 in [0,
        // 10] the fraction is 0.25: the fill is 7.5 mPx wide and the knob stands at 6.75 mPx.
        EXPECT_EQ(knob.fillBar()->width(), static_cast<int>(std::trunc(mPx() * 30 * c.fraction)));
        EXPECT_EQ(knob.knobButton().label->pos(), QPoint(static_cast<int>(std::trunc(mPx() * 27 * c.fraction)),
                                                         static_cast<int>(std::trunc(mPx() * 5.5 + 1.5))));
    }
    AnalogActuatorWidget knob(theme);
    knob.setValue(0.5);
    EXPECT_EQ(knob.valueEditor().label->text(), "0.50");
}

TEST_F(DashboardWidgets, DraggingTheKnobReportsOneClampedValuePerMove) {
    AnalogActuatorWidget knob(theme);
    Hosted hosted(knob);
    knob.setMin(0);
    knob.setMax(10);
    knob.registerCallback(record);
    QLabel* handle = knob.knobButton().label;
    ASSERT_TRUE(board_test::parkPointer());

    // The knob reads the global cursor, so the pointer itself is moved there.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 2));
    struct Step {
        double x; // in mPx, from the container's left edge
        double expected;
    };
    // The expected values put the knob's middle under the pointer: (x - 1.5) / 27 of the range. 15
    // gives 13.5 / 27, one half, so 5; 35 gives more than 1 and is clamped to 10.
    for (const Step& s : std::vector<Step>{{1.5, 0.0}, {15.0, 5.0}, {35.0, 10.0}}) {
        const QPoint local(static_cast<int>(s.x * mPx()), handle->y() + 2);
        ASSERT_TRUE(board_test::pointerTo(knob.container()->mapToGlobal(local)));
        // Counted after the pointer has moved, so a report caused by that move itself would not be
        // mistaken for one from the event sent below.
        const std::size_t before = reported.size();
        QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(QCursor::pos()), QCursor::pos(), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        ASSERT_EQ(reported.size(), before + 1);
        // One pixel of travel is worth 10 / (27 mPx), and positions are whole pixels, so the
        // result may be off by that much.
        EXPECT_NEAR(reported.back(), s.expected, 10.0 / (27 * mPx()));
    }
    EXPECT_EQ(reported.back(), 10.0);
    EXPECT_EQ(knob.getValue(), 10.0);
    QTest::mouseRelease(handle, Qt::LeftButton);
}

TEST_F(DashboardWidgets, TypedValuesAreReportedOnceAndAnythingButOneFiniteNumberNeverReachesTheUnit) {
    ostrel_test::QtDecimalCommaLocale german; // a German user's studio: the typed number still takes a point
    AnalogActuatorWidget knob(theme);
    Hosted hosted(knob);
    knob.setSignalUnits("V");
    knob.setMin(0);
    knob.setMax(10);
    knob.setValue(2);
    knob.registerCallback(record);
    QtEditableLabel& editor = knob.valueEditor();

    // Plays one whole edit: the click swaps the label for the line edit with the label's text
    // selected, the typed characters replace that text, and the key swaps the two back. The label
    // takes the click, so it has to be visible when this is called.
    const auto type = [&](const QString& text, Qt::Key key) {
        QTest::mouseClick(editor.label, Qt::LeftButton);
        EXPECT_TRUE(editor.lineEdit->isVisible());
        EXPECT_FALSE(editor.label->isVisible());
        EXPECT_EQ(editor.lineEdit->selectedText(), editor.label->text());
        QTest::keyClicks(editor.lineEdit, text); // over the selected text
        QTest::keyClick(editor.lineEdit, key);
        EXPECT_FALSE(editor.lineEdit->isVisible());
        EXPECT_TRUE(editor.label->isVisible());
    };

    // The unit after the number is accepted and dropped. 99 below is a proper number, so it is
    // clamped to the maximum and reported as 10 instead of being refused.
    type("4.5 V", Qt::Key_Return);
    EXPECT_EQ(knob.getValue(), 4.5);
    EXPECT_EQ(editor.label->text(), "4.50V");
    type("99", Qt::Key_Enter);
    EXPECT_EQ(knob.getValue(), 10.0);
    EXPECT_EQ(reported, (std::vector<double>{4.5, 10.0}));

    // Not wholly a number, or not finite: refused, the value shows again with the reason under it, nothing reported.
    // The reason is drawn as readable text on the screen (not as a black box: the widget's transparent look must not
    // reach the tool tip, a window of its own), and reads as written, even where the typed text looks like markup.
    for (const char* text : {"abc", "2,5", "2.5x", "nan", "inf", "-inf", " NaN V", "infinity", "<b>2</b>"}) {
        SCOPED_TRACE(text);
        // Takes down the reason left by the previous text, so that the checks below are about the
        // new one.
        QToolTip::hideText();
        type(text, Qt::Key_Return);
        EXPECT_EQ(knob.getValue(), 10.0);
        EXPECT_EQ(editor.label->text(), "10.0V");
        // The tip is shown and painted through the event loop, which qWaitFor keeps running while
        // it asks again, for up to 30 seconds.
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                QLabel* tip = shown_tool_tip::tip();
                return tip != nullptr && shown_tool_tip::readsAsText(*tip);
            },
            30000))
            << "the reason is not drawn as readable text";
        // Rebuilds the text whose problem the tip should name, without trailing spaces and the
        // unit: " NaN V" becomes " NaN ". A lone "V" would be kept, as nothing else would be left.
        std::string stripped = text;
        stripped.erase(stripped.find_last_not_of(' ') + 1);
        if (stripped.size() > 1 && stripped.back() == 'V') {
            stripped.pop_back();
        }
        EXPECT_EQ(shown_tool_tip::text(), ostrel::number_text::readTypedNumber(stripped).problem);
        // Under the value.
        EXPECT_GE(shown_tool_tip::tip()->geometry().top(), editor.label->mapToGlobal(QPoint(0, 0)).y());
    }
    QToolTip::hideText();
    EXPECT_EQ(reported, (std::vector<double>{4.5, 10.0}));

    // Escape leaves the value alone.
    type("3", Qt::Key_Escape);
    EXPECT_EQ(knob.getValue(), 10.0);
    EXPECT_EQ(reported.size(), 2u);

    // A value set from outside that is not a number is shown but never reported.
    knob.setValue(kWidgetNaN);
    // updateEvent is what passes a stored value to the callback, so calling it directly shows that
    // the stored NaN is held back there; the count stays at 2.
    knob.updateEvent();
    type("junk", Qt::Key_Return);
    QToolTip::hideText();
    EXPECT_EQ(reported.size(), 2u);
    for (double v : reported) {
        EXPECT_TRUE(std::isfinite(v));
    }
}

TEST_F(DashboardWidgets, SignalNameIsShownInFullAndRangeWaitsForTheNextValue) {
    AnalogActuatorWidget knob(theme);
    knob.setSignalName("motor_speed_reference");
    EXPECT_EQ(knob.nameLabel()->text(), "motor_speed_reference");
    // Measured with the label's own font, so the check holds whatever font the theme sets. A label
    // still as wide as "..." needs would cut the name off.
    EXPECT_GE(knob.nameLabel()->width(), knob.nameLabel()->fontMetrics().horizontalAdvance("motor_speed_reference"));
    knob.setValue(1);
    knob.setMin(2);
    EXPECT_EQ(knob.getValue(), 1.0);
    // The same 1 again, now below the minimum, has to be clamped to 2, so the setter may not
    // return early when the value is unchanged.
    knob.setValue(1);
    EXPECT_EQ(knob.getValue(), 2.0);
}

} // namespace
