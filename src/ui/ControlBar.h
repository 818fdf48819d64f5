#pragma once

#include <cstdint>
#include <string>

#include "ui/ForwardDeclarations.h"
#include "ui/UIShowable.h"

// The strip that shows the selected unit's run state and holds the run button.
//
// The showable base is not public: logic code that holds a ControlBar* cannot reach the widget; the main layout
// embeds the bar through its concrete class.
class ControlBar : protected UIShowable {
public:
    struct BarState {
        // 0 running, 1 paused, 2 stopped and ready, 3 booting, 4 a unit without a loaded project, 5 no unit.
        std::int32_t state = 5;
        double elapsedSeconds = 0.0;
        // Boot progress, 0 to 1.
        double progress = 0.0;
        std::string deviceName;
        std::string projectName;
    };

    ~ControlBar() override = default;
    virtual void setState(BarState state) = 0;
    virtual void setController(ControlBarController* controller) = 0;
};
