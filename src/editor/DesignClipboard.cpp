#include "editor/DesignClipboard.h"

#include <algorithm>
#include <cmath>
#include <utility>

void DesignClipboard::copy(std::vector<DesignItem> copied) {
    items = std::move(copied);
    zeroOffsetPositions();
}

void DesignClipboard::zeroOffsetPositions() {
    if (items.empty()) {
        return;
    }
    // Bounds start at the first item rather than at fixed sentinels, so that items far out are centred as well.
    double minX = items.front().x;
    double minY = items.front().y;
    double maxX = minX;
    double maxY = minY;
    for (const DesignItem& item : items) {
        minX = std::min(minX, item.x);
        maxX = std::max(maxX, item.x);
        minY = std::min(minY, item.y);
        maxY = std::max(maxY, item.y);
    }
    const double offsetX = std::round((minX + maxX) / 2.0);
    const double offsetY = std::round((minY + maxY) / 2.0);
    for (DesignItem& item : items) {
        item.x -= offsetX;
        item.y -= offsetY;
    }
}

std::vector<DesignItem> DesignClipboard::get() {
    return items;
}
