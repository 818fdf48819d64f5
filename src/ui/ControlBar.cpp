#include "ui/ControlBar.h"

#include "ui/ControlBarControllerBase.h"

ControlBar::~ControlBar() {
    forgetController();
}

void ControlBar::forgetController() {
    if (controller != nullptr) {
        controller->controlBar = nullptr;
        controller = nullptr;
    }
}

void ControlBar::setController(ControlBarControllerBase* newController) {
    forgetController();
    if (newController == nullptr) {
        return;
    }
    // A controller drives one bar: the one it had before would otherwise keep a pointer that nothing clears.
    if (newController->controlBar != nullptr) {
        newController->controlBar->controller = nullptr;
    }
    newController->controlBar = this;
    controller = newController;
    setState(controller->getBarState());
}
