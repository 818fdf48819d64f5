#pragma once

#include <QWidget>

#include <chrono>

#include "device/controller/StopTimer.h"
#include "ui/UIShowable.h"

namespace tabs_test {

// A clock that the test moves by hand: the screens' timers read it instead of the wall clock.
class ManualClock {
public:
    StopTimer::Now now() {
        return [this] { return StopTimer::Clock::time_point(std::chrono::milliseconds(millis)); };
    }
    long long millis = 1000;
};

// Whether the showable has a widget and that widget is not hidden.
inline bool shown(UIShowable& showable) {
    auto* widget = static_cast<QWidget*>(showable.getShowable());
    return widget != nullptr && !widget->isHidden();
}

} // namespace tabs_test
