/*
 * Changes an item's width or height one at a time, testing each against its own limits before the
 * field is written.
 */
#include "model/items/DesignItemSpec.h"

bool DesignItemSpec::setWidthWithinLimits(double newWidth) {
    if (!acceptsWidth(newWidth)) {
        return false;
    }
    width = newWidth;
    return true;
}

bool DesignItemSpec::setHeightWithinLimits(double newHeight) {
    if (!acceptsHeight(newHeight)) {
        return false;
    }
    height = newHeight;
    return true;
}
