#pragma once

#include <string>
#include <vector>

// Which of the viewer's signal lanes are shown: one entry per lane, in the order the lanes were added.
struct WaveViewConfigDTOItem {
    std::string name;
    bool shown = true;
};

struct WaveViewConfigWindowDTO {
    std::vector<WaveViewConfigDTOItem> entries;
};
