#pragma once

#include "ui/UIShowable.h"

#include <string>
#include <vector>

struct DesignItem;
class SingleSignalWidget;
struct TimedSignalBuffer;

// A live dashboard of one monitor: single-signal widgets keyed by signal name and plots keyed by their name.
class DeviceMonitorViewBase : public UIShowable {
public:
    ~DeviceMonitorViewBase() override = default;

    // The signals whose single values the view shows.
    virtual std::vector<std::string> getSignalNames() = 0;
    // The names of the view's plots.
    virtual std::vector<std::string> getBufferNames() = 0;
    virtual void configureSingleSignalWidget(SingleSignalWidget& widget, DesignItem& item) = 0;
    // Gives the value to every widget bound to the signal, except one the user wrote to less than 2.0 s before.
    virtual void setSignalValue(std::string name, double value) = 0;
    // Gives the buffer to the plot of that name.
    virtual void setSignalBuffer(std::string name, TimedSignalBuffer& buffer) = 0;
};
