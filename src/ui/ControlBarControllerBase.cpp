/*
 * Ends the bar's link to a controller that is being destroyed.
 */
#include "ui/ControlBarControllerBase.h"

ControlBarControllerBase::~ControlBarControllerBase() {
    if (controlBar != nullptr) {
        controlBar->controller = nullptr;
    }
}
