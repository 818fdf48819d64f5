/*
 * Shows a signal as on or off through an icon, and lets the actuator's user flip it. A number or a
 * text ends up in setValue, which stores the clamped value and picks the icon from it; a press
 * goes through flip, which sets the value and then reports it.
 */
#include "dashboard/qt/DigitalWidgets.h"

#include <utility>

#include "dashboard/DashboardRules.h"
#include "dashboard/qt/DashboardLook.h"

using dashboard::px;

DigitalMeasurementWidget::DigitalMeasurementWidget(AssetManager& manager) : DashboardSignalWidget(manager) {
    indicator = addIconButton(px(25, mPx()), px(2, mPx()), 4, "gray_indicator");
    separator = addBar(0, px(7, mPx()), px(30, mPx()), 1, "separator");
    placeNameLabel();
}

void DigitalMeasurementWidget::setValue(double newValue) {
    SingleSignalWidget::setValue(newValue);
    indicator->setIcon(dashboard::showsOn(value) ? "blue_indicator" : "gray_indicator");
}

void DigitalMeasurementWidget::setValueStr(std::string text) {
    // The base class parses the text and calls the virtual setValue, so the icon follows without
    // further work here.
    SingleSignalWidget::setValueStr(std::move(text));
}

DigitalActuatorWidget::DigitalActuatorWidget(AssetManager& manager) : DashboardSignalWidget(manager) {
    toggle = addIconButton(px(25, mPx()), px(2, mPx()), 4, "switch_off");
    separator = addBar(0, px(7, mPx()), px(30, mPx()), 1, "separator");
    placeNameLabel();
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
    // Reports the stored value, so it has to come after setValue.
    updateEvent();
}
