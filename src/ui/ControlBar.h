#pragma once

#include <cstdint>
#include <string>

#include "ui/UIShowable.h"

class ControlBarControllerBase;

// The strip that shows the selected unit's run state and holds the run button.
//
// The showable base is not public: logic code that holds a ControlBar* cannot reach the widget; the main layout
// embeds the bar through its concrete class.
//
// The bar and its controller point at each other. Whichever goes first is forgotten by the other, so neither calls
// the other once it is gone.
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
        // The link to the unit broke: it is shown as lost, whatever its state says, until discovery replaces it.
        bool lost = false;
        // Why the unit's last image was refused or did not boot, written for the user; empty when all went well.
        std::string bootError;
        // Why writes to the unit went unconfirmed in its current run, written for the user; empty when it confirmed
        // them all. Shown where the boot error is when there is none.
        std::string writeFault;
        // Why a press of the run button has not taken effect yet (the project's disk does not answer), written for
        // the user; empty when nothing waits. Shown there when there is neither.
        std::string waitNote;
    };

    ControlBar() = default;
    // The controller forgets the bar: its refreshes reach nothing from here on.
    ~ControlBar() override;

    // The link to the controller is this bar's own; a copy would share it.
    ControlBar(const ControlBar&) = delete;
    ControlBar& operator=(const ControlBar&) = delete;

    virtual void setState(BarState state) = 0;

    // Keeps the controller, becomes its bar and shows its state at once. The bar's previous controller forgets the
    // bar, and the controller's previous bar forgets the controller. Null leaves the bar without a controller.
    //
    // Not virtual: the bar's implementations read the controller through getController, so none of them can keep a
    // pointer that this link does not clear.
    void setController(ControlBarControllerBase* controller);
    // The controller that the run button calls; null before setController and once the controller has gone.
    ControlBarControllerBase* getController() const { return controller; }

private:
    friend class ControlBarControllerBase;

    void forgetController();

    ControlBarControllerBase* controller = nullptr;
};
