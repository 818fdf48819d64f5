/*
 * Holds one signal's value, bounds, name, units and time span, and hands the value to a registered
 * callback. Setting a value does not notify by itself: updateEvent makes the call.
 */
#include "tabs/monitor/SingleSignalWidget.h"

#include <optional>
#include <utility>

#include "core/NumberText.h"
#include "tabs/monitor/DashboardRules.h"

void SingleSignalWidget::setValue(double newValue) {
    // The bounds apply at this moment only, so set min and max before the value.
    value = dashboard::clampToRange(newValue, min, max);
}

void SingleSignalWidget::setValueStr(std::string text) {
    const std::optional<double> parsed = ostrel::number_text::toDouble(text);
    // Text that does not parse leaves the held value as it was.
    if (parsed) {
        setValue(*parsed);
    }
}

void SingleSignalWidget::setSignalUnits(std::string units) {
    signalUnits = std::move(units);
}

void SingleSignalWidget::setSignalName(std::string name) {
    signalName = std::move(name);
}

void SingleSignalWidget::registerCallback(ValueCallback newCallback) {
    callback = std::move(newCallback);
}

void SingleSignalWidget::updateEvent() {
    if (callback) {
        callback(value);
    }
}

void SingleSignalWidget::setMax(double newMax) {
    max = newMax;
}

void SingleSignalWidget::setMin(double newMin) {
    min = newMin;
}

void SingleSignalWidget::setTimeSpan(double seconds) {
    timeSpan = seconds;
}
