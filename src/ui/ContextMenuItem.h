#pragma once

#include <functional>
#include <string>

// One entry of a context menu: the text shown and what choosing it runs.
struct ContextMenuItem {
    std::string label;
    std::function<void()> action;
};
