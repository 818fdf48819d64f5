#pragma once

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ui/ControlBar.h"

namespace ostrel_test {

// A control bar that records every state it is given. A test that knows the controller's type registers the bar
// with it through onSetController, as the toolkit's bar does.
class RecordingControlBar : public ControlBar {
public:
    void setState(BarState state) override { states.push_back(std::move(state)); }
    void setController(ControlBarController* newController) override {
        controller = newController;
        if (onSetController) {
            onSetController(newController);
        }
    }

    // The state given last; throws std::logic_error before the first.
    const BarState& last() const {
        if (states.empty()) {
            throw std::logic_error("RecordingControlBar: no state was set");
        }
        return states.back();
    }

    std::vector<BarState> states;
    ControlBarController* controller = nullptr;
    std::function<void(ControlBarController*)> onSetController;

protected:
    void* getShowable() override { return nullptr; }
};

} // namespace ostrel_test
