#pragma once

#include <functional>
#include <string>

#include "ui/UIShowable.h"

// A dashboard widget bound to one signal: an indicator, a switch, a bar, a knob or a plot card. It keeps the
// signal's name, units, current value, range and time span, and reports values the user sets through one callback.
// The same widgets run live on a unit and as inert previews in the monitor editor.
class SingleSignalWidget : public UIShowable {
public:
    using ValueCallback = std::function<void(double)>;

    ~SingleSignalWidget() override = default;

    // Clamps into [min, max] (the lower bound tested first) and stores. A NaN passes unchanged.
    virtual void setValue(double value);
    // Reads the leading number of the text (as std::stod, locale-independent) and passes it to setValue; a text
    // without a number, or one out of a double's range, changes nothing.
    virtual void setValueStr(std::string text);
    // Setters that only store: nothing is redrawn and the value is not clamped again until the next setValue.
    virtual void setSignalUnits(std::string units);
    virtual void setSignalName(std::string name);
    virtual void registerCallback(ValueCallback callback);
    // Reports the current value to the registered callback, if any.
    virtual void updateEvent();
    virtual void setMax(double value);
    virtual void setMin(double value);
    virtual void setTimeSpan(double seconds);

    double getValue() const { return value; }
    double getMin() const { return min; }
    double getMax() const { return max; }
    double getTimeSpan() const { return timeSpan; }
    const std::string& getSignalName() const { return signalName; }
    const std::string& getSignalUnits() const { return signalUnits; }

protected:
    std::string signalUnits;
    std::string signalName = "...";
    double value = 0.0;
    double min = 0.0;
    double max = 1.0;
    double timeSpan = 1.0;
    ValueCallback callback;
};
