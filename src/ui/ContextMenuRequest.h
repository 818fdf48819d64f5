#pragma once

#include <vector>

#include "ui/ContextMenuItem.h"

// The entries of one context menu, in menu order.
struct ContextMenuRequest {
    std::vector<ContextMenuItem> items;
};
