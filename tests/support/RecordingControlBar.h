#pragma once

#include <stdexcept>
#include <utility>
#include <vector>

#include "ui/ControlBar.h"

namespace ostrel_test {

// A control bar that records every state it is given. Its controller, and the controller's bar, are linked by
// ControlBar::setController as for any bar.
class RecordingControlBar : public ControlBar {
public:
    void setState(BarState state) override { states.push_back(std::move(state)); }

    // The state given last; throws std::logic_error before the first.
    const BarState& last() const {
        if (states.empty()) {
            throw std::logic_error("RecordingControlBar: no state was set");
        }
        return states.back();
    }

    std::vector<BarState> states;

protected:
    void* getShowable() override { return nullptr; }
};

} // namespace ostrel_test
