#pragma once

#include <vector>

#include "model/items/DesignItem.h"

// Copied items waiting to be pasted, centred on the origin so that a paste can centre them on the cursor. One
// clipboard serves every tab of one design kind, so items never pass between circuits and dashboards.
class DesignClipboard {
public:
    virtual ~DesignClipboard() = default;

    // Replaces the contents with copies of the items, centred on the origin.
    virtual void copy(std::vector<DesignItem> items);
    // Moves the items so that the centre of their positions' bounding box, rounded to whole design units (halves
    // away from zero), lies on the origin. Orientations and all other item data stay as they are.
    virtual void zeroOffsetPositions();
    // A copy of the items; the clipboard keeps them for further pastes.
    virtual std::vector<DesignItem> get();

private:
    std::vector<DesignItem> items;
};
