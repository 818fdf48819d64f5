#pragma once

#include <string>

// The status-dot icon names of an item row, one per look: selected, normal, and the third look that is never shown.
struct StatusIconSet {
    std::string selected;
    std::string normal;
    std::string background;
};
