/*
 * Shows one digital signal as an icon button above a separator line and a name label, once as a
 * measurement and once as an actuator. A value goes through setValue into the base class, and the
 * stored result picks the icon. The measurement only displays; the actuator also turns a left
 * press into flip, which goes through the same setValue and then calls updateEvent.
 */
#include "tabs/qt/monitor/DigitalWidgets.h"

#include <functional>
#include <utility>

#include "tabs/monitor/DashboardRules.h"
#include "tabs/qt/monitor/DashboardLook.h"

using dashboard::px;

namespace {

// A 4 x 4 mPx icon button on a transparent background, its icon set by the caller.
std::unique_ptr<DashboardIconButton> makeStateButton(AssetManager& manager) {
    auto attributes = std::make_unique<WidgetAttributes>();
    attributes->backgroundColor = "transparent";
    attributes->width = 4;
    attributes->height = 4;
    return std::make_unique<DashboardIconButton>("", std::move(attributes), &manager);
}

// The button at (25, 2) mPx, then the separator line at (0, 7) mPx over the container's width.
QLabel* placeButtonAndLine(DashboardIconButton& button, QWidget* container, double mPx,
                           const std::function<QLabel*(int, int, int, int)>& addLine) {
    // Setting the parent hands the label to the container and, in Qt, hides it, so show has to
    // follow.
    QLabel* label = button.label();
    label->setParent(container);
    label->move(px(25, mPx), px(2, mPx));
    label->show();
    // With an mPx of 5 the line runs from (0, 35) over 150 pixels; its height is one pixel
    // whatever the mPx.
    return addLine(0, px(7, mPx), px(30, mPx), 1);
}

} // namespace

DigitalMeasurementWidget::DigitalMeasurementWidget(AssetManager& manager)
    : DashboardSignalWidget(manager), indicator(makeStateButton(manager)) {
    indicator->setIcon("gray_indicator");
    // The helper is a free function, so it reaches this widget's own addBar through the lambda and
    // hands back the bar to keep as separator.
    separator = placeButtonAndLine(*indicator, root.data(), mPx(),
                                   [this](int x, int y, int w, int h) { return addBar(x, y, w, h, "separator"); });
    placeNameLabel();
}

void DigitalMeasurementWidget::setValue(double newValue) {
    SingleSignalWidget::setValue(newValue);
    // Tests the value the base class has stored, not the argument, so the icon agrees with what
    // the widget holds.
    indicator->setIcon(dashboard::showsOn(value) ? "blue_indicator" : "gray_indicator");
}

void DigitalMeasurementWidget::setValueStr(std::string text) {
    SingleSignalWidget::setValueStr(std::move(text));
}

DigitalActuatorWidget::DigitalActuatorWidget(AssetManager& manager)
    : DashboardSignalWidget(manager), toggle(makeStateButton(manager)) {
    toggle->setIcon("switch_off");
    separator = placeButtonAndLine(*toggle, root.data(), mPx(),
                                   [this](int x, int y, int w, int h) { return addBar(x, y, w, h, "separator"); });
    placeNameLabel();
    // The button runs this only while it is enabled; a press that comes while it is disabled is
    // swallowed without a flip.
    toggle->SetLeftPressCallback([this] { flip(); });
}

void DigitalActuatorWidget::setValue(double newValue) {
    SingleSignalWidget::setValue(newValue);
    toggle->setIcon(dashboard::showsOn(value) ? "switch_on" : "switch_off");
}

void DigitalActuatorWidget::setValueStr(std::string text) {
    SingleSignalWidget::setValueStr(std::move(text));
}

void DigitalActuatorWidget::flip() {
    // Exact zero, not the display threshold: a shown "off" of 0.3 goes to 0.0.
    setValue(value == 0.0 ? 1.0 : 0.0);
    // Comes after setValue, so that whoever is told finds the new value and icon in place. This
    // class's setValue does not make the call itself, so a value set from outside is not announced
    // from here.
    updateEvent();
}
