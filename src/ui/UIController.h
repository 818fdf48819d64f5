#pragma once

#include "ui/UIShowable.h"

// The main window.
class UIController {
public:
    virtual ~UIController() = default;
    // Shows the main window and runs the event loop; returns its exit code.
    virtual int start() = 0;
    // Replaces the main window's content with the showable's widget.
    virtual void setShowable(UIShowable* showable) = 0;
};
