/*
 * Drives a WaveLaneControl with synthetic mouse presses, moves and releases, and checks what it
 * publishes, how its widgets are laid out and how its value labels are written. A helper puts the
 * control in a shown window and subscribes to seven event types, turning each event into a short
 * string in one list. Comparing that list once checks the kind, order and number of events,
 * provided it is cleared between gestures. The style sheets are built under two locales and
 * compared, and the last case destroys the control while its widget lives on.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>

#include <memory>
#include <string>
#include <vector>

#include "support/DecimalCommaLocale.h"
#include "support/qt/QtDecimalCommaLocale.h"
#include "waveviewer/qt/MouseInput.h"
#include "waveviewer/qt/lanes/WaveLaneControl.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"

namespace {

using namespace mouse_input;
using ostrel_test::adopt;
using ostrel_test::lightTheme;
using wave_viewer::WaveLaneControl;

// A panel in a window, and what it published.
struct Panel {
    // The callbacks hold this, so a Panel has to stay where it was built: events for a copy would
    // still land in the original's list.
    Panel() : control(&lightTheme()), window(adopt(control.getShowable())) {
        // Captured by value in the callbacks, because this local is gone once the constructor
        // returns.
        const auto note = [this](std::string name) { events.push_back(std::move(name)); };
        // The qualified call picks the Subject base for one event type. The dy goes into the
        // string so that a drag's direction and size can be checked.
        control.Subject<wave_viewer::WaveLaneControlResizeEvent>::addCallback(
            [note](const wave_viewer::WaveLaneControlResizeEvent& e) { note("resize " + std::to_string(e.dy)); });
        control.Subject<wave_viewer::WaveLaneControlFitYEvent>::addCallback([note](const auto&) { note("fit"); });
        control.Subject<wave_viewer::WaveLaneControlConfigEvent>::addCallback([note](const auto&) { note("config"); });
        control.Subject<wave_viewer::WaveLaneControlPressEvent>::addCallback([note](const auto&) { note("press"); });
        control.Subject<wave_viewer::WaveLaneControlRightPressEvent>::addCallback(
            [note](const auto&) { note("right"); });
        control.Subject<wave_viewer::WaveLaneControlReleaseEvent>::addCallback(
            [note](const auto&) { note("release"); });
        control.Subject<wave_viewer::WaveLaneControlDragEvent>::addCallback([note](const auto&) { note("drag"); });
        window->resize(35 * lightTheme().getmPx(), 20 * lightTheme().getmPx());
        window->show();
    }
    QWidget* button(const std::unique_ptr<IconButtonWidget>& b) { return static_cast<QWidget*>(b->getShowable()); }

    // Declared before window, whose initialiser reads it. Members are destroyed in reverse, so the
    // widget goes before the control.
    WaveLaneControl control;
    std::unique_ptr<QWidget> window;
    std::vector<std::string> events;
};

// The style sheets of the panel and everything on it.
std::vector<std::string> panelSheets() {
    // A new control per call, so that its sheets are formatted under the locale in force at that
    // moment.
    WaveLaneControl control(&lightTheme());
    auto panel = adopt(control.getShowable());
    std::vector<std::string> sheets{panel->styleSheet().toStdString()};
    // The search is recursive, and a widget without a sheet adds an empty string, so two results
    // are equal only if the widget trees have the same size too.
    for (const QWidget* child : panel->findChildren<QWidget*>()) {
        sheets.push_back(child->styleSheet().toStdString());
    }
    return sheets;
}

} // namespace

// The labels' rounded corners: a German locale's C library would write the radius with a comma, which the
// style-sheet parser refuses.
TEST(WaveLaneControl, StyleSheetsAreTheSameInAGermanLocale) {
    std::vector<std::string> inC;
    {
        ostrel_test::ScopedLocale c("C");
        inC = panelSheets();
    }
    ostrel_test::QtDecimalCommaLocale german;
    EXPECT_EQ(panelSheets(), inC);
}

TEST(WaveLaneControl, StartsWithAnEmptyNameAndHiddenValueLabelsAboveItsButtonsAndHandle) {
    Panel panel;
    WaveLaneControl& c = panel.control;
    EXPECT_EQ(c.getShowable(), static_cast<QWidget*>(c.panel));
    EXPECT_EQ(c.panel->objectName(), "WaveLaneControl");
    EXPECT_TRUE(c.panel->styleSheet().contains("background: #222222; border-right: 1px solid #888888;"));
    EXPECT_TRUE(c.nameLabel->text().isEmpty());
    EXPECT_TRUE(c.nameLabel->isVisible());
    // A positive number has three blanks after the colon, a negative one two blanks and its minus,
    // so the digits start in the same column.
    const struct {
        QLabel* label;
        const char* text;
    } values[] = {{c.y0Label, "y0:   1230.1000"}, {c.y1Label, "y1:   1231.1000"}, {c.deltaYLabel, "Δy:   1232.1000"}};
    for (const auto& v : values) {
        EXPECT_EQ(v.label->text().toStdString(), v.text);
        // The panel is on screen by now, so false means that the label itself is hidden, not that
        // nothing has been shown yet.
        EXPECT_FALSE(v.label->isVisible());
        EXPECT_EQ(v.label->parentWidget(), c.panel);
    }
    EXPECT_EQ(c.fitButton->getIcon(), "wave_lane_fit");
    EXPECT_EQ(c.configButton->getIcon(), "wave_lane_cfg");
    EXPECT_EQ(c.dragBar->height(), lightTheme().getmPx());
    EXPECT_EQ(c.dragBar->cursor().shape(), Qt::SplitVCursor);
    EXPECT_EQ(c.panel->cursor().shape(), Qt::OpenHandCursor);

    // Top to bottom: name, values, buttons, handle along the bottom edge; configuration left, fit right.
    const int mPx = lightTheme().getmPx();
    EXPECT_EQ(c.nameLabel->y(), mPx / 2);
    // QRect::bottom() is the last row inside the rectangle, y + height - 1, hence the -1 here and
    // the +1 in the next check.
    EXPECT_EQ(c.dragBar->geometry().bottom(), c.panel->height() - 1);
    EXPECT_EQ(c.buttonRow->geometry().bottom() + 1, c.dragBar->y());
    QWidget* config = panel.button(c.configButton);
    QWidget* fit = panel.button(c.fitButton);
    // The buttons sit inside a row, so their own x is not the panel's; mapTo converts it.
    EXPECT_EQ(config->mapTo(c.panel, QPoint(0, 0)).x(), mPx);
    EXPECT_EQ(fit->mapTo(c.panel, QPoint(fit->width(), 0)).x(), c.panel->width() - mPx);
}

TEST(WaveLaneControl, TurnsEachGestureIntoItsOneEvent) {
    Panel panel;
    WaveLaneControl& c = panel.control;
    QWidget* fit = panel.button(c.fitButton);
    QWidget* config = panel.button(c.configButton);

    // The buttons: a press alone publishes nothing, each release one event; neither reaches the panel.
    press(fit);
    EXPECT_TRUE(panel.events.empty());
    release(fit);
    press(config);
    release(config);
    EXPECT_EQ(panel.events, (std::vector<std::string>{"fit", "config"}));

    // The handle: its drag becomes resize events.
    panel.events.clear();
    // Each resize carries the step since the previous position, not since the press: 306 - 300 =
    // 6, then 302 - 306 = -4. The release adds no event.
    press(c.dragBar, Qt::LeftButton, {}, QPointF(3, 300));
    move(c.dragBar, Qt::LeftButton, QPointF(3, 306));
    move(c.dragBar, Qt::LeftButton, QPointF(3, 302));
    release(c.dragBar, Qt::LeftButton, {}, QPointF(3, 302));
    EXPECT_EQ(panel.events, (std::vector<std::string>{"resize 6", "resize -4"}));

    // The panel, grabbed on a label too: press, drag, release.
    panel.events.clear();
    move(c.panel, Qt::LeftButton); // no press before it
    press(c.nameLabel);
    move(c.panel, Qt::LeftButton);
    move(c.panel, Qt::LeftButton);
    release(c.panel);
    EXPECT_EQ(panel.events, (std::vector<std::string>{"press", "drag", "drag", "release"}));

    // A right press is the right-press event alone.
    panel.events.clear();
    press(c.panel, Qt::RightButton);
    move(c.panel, Qt::RightButton);
    release(c.panel, Qt::RightButton);
    EXPECT_EQ(panel.events, (std::vector<std::string>{"right"}));
}

TEST(WaveLaneControl, ValueLabelsReadTheNumberFromTheirTextOrAreCleared) {
    Panel panel;
    QLabel* label = panel.control.y1Label;
    WaveLaneControl::setValueQLabel("y1", "-0.25", label);
    EXPECT_EQ(label->text(), "y1:  -0.2500");
    WaveLaneControl::setValueQLabel("Δy", "12abc", label);
    EXPECT_EQ(label->text().toStdString(), "Δy:   12.0000");
    // No number at the start: the label loses the 12.0000 it showed instead of keeping a stale
    // value.
    WaveLaneControl::setValueQLabel("y1", "x1", label);
    EXPECT_TRUE(label->text().isEmpty());
    WaveLaneControl::setValueQLabel("y1", "1", nullptr); // no label: nothing to write
}

TEST(WaveLaneControl, APanelWidgetLeftBehindReportsToNoOne) {
    auto control = std::make_unique<WaveLaneControl>(&lightTheme());
    auto panel = adopt(control->getShowable());
    int heard = 0;
    control->Subject<wave_viewer::WaveLaneControlPressEvent>::addCallback([&heard](const auto&) { ++heard; });
    // Fetched now, because the control's members cannot be read after the reset below.
    QtDragBar* bar = control->dragBar;
    press(panel.get());
    release(panel.get());
    // Shows that the subscription works; without it the unchanged count at the end would prove
    // nothing.
    EXPECT_EQ(heard, 1);
    control.reset();
    // Gestures on what is left of the panel reach nothing of the panel object that has gone.
    press(panel.get());
    move(panel.get(), Qt::LeftButton);
    release(panel.get());
    press(panel.get(), Qt::RightButton);
    // Nobody here listens for resizes, so for the handle the check is that these calls return
    // without touching the destroyed control.
    press(bar, Qt::LeftButton, {}, QPointF(3, 10));
    move(bar, Qt::LeftButton, QPointF(3, 20));
    EXPECT_EQ(heard, 1);
}
