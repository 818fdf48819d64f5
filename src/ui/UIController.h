#pragma once

#include <functional>

#include "ui/UIShowable.h"

// The main window.
class UIController {
public:
    virtual ~UIController() = default;
    // Shows the main window and runs the event loop; returns its exit code.
    virtual int start() = 0;
    // Replaces the main window's content with the showable's widget.
    virtual void setShowable(UIShowable* showable) = 0;
    // Asked each time the user closes the main window (its close button, the window manager's close): false keeps the
    // window open, and the studio running. Without it, every close ends the studio.
    virtual void guardClose(std::function<bool()> /*mayClose*/) {}
    // Closes the main window, ending the event loop, whatever the guard would say.
    virtual void closeUnguarded() {}
};
