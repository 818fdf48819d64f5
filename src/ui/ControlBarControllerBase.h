#pragma once

#include "ui/ControlBar.h"

// What the control bar asks of its controller: the two presses of its run button and the state to show when it is
// given the controller. The controller drives the bar it was given through ControlBar::setController
// (getControlBar); once that bar has gone, or has taken another controller, getControlBar is null.
class ControlBarControllerBase {
public:
    ControlBarControllerBase() = default;
    // The bar forgets its controller: its presses reach nothing from here on.
    virtual ~ControlBarControllerBase();

    // The link to the bar is this controller's own; a copy would share it.
    ControlBarControllerBase(const ControlBarControllerBase&) = delete;
    ControlBarControllerBase& operator=(const ControlBarControllerBase&) = delete;

    // The run button while it shows "play".
    virtual void clickPlayCallback() = 0;
    // The run button while it shows "stop".
    virtual void clickStopCallback() = 0;
    // The state that the bar shows at once when it is given this controller.
    virtual const ControlBar::BarState& getBarState() const = 0;

    ControlBar* getControlBar() const { return controlBar; }

private:
    friend class ControlBar;

    ControlBar* controlBar = nullptr;
};
