#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/TreeNodeGraphics.h"

// The description a tree node is built from: its id (its path segment), its row and its children in display order.
// Building takes the row graphics over; whatever was not taken goes with the description.
struct TreeNodeDTO {
    std::string id;
    std::vector<std::unique_ptr<TreeNodeDTO>> children;
    std::unique_ptr<TreeNodeGraphics> graphics;
};
