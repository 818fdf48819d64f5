#pragma once

#include <string>

// One look of an item row: theme icon names for the fold arrow (folded and open), the kind of item ("none" where
// the row has no kind icon) and the status dot, and theme colour names for the text and the background.
struct IconSet {
    std::string foldedIcon;
    std::string unfoldedIcon;
    std::string typeIcon;
    std::string statusIcon;
    std::string textColor;
    std::string backgroundColor;
};

// The looks of an item row: while not selected, while selected, and a third that callers fill and the row keeps
// without showing it.
struct ItemTreeNodeIconSet {
    IconSet normal;
    IconSet selected;
    IconSet background;
};
