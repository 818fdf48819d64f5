#pragma once

#include <functional>

// The item configuration window as its opener sees it.
class ItemConfigWindow {
public:
    virtual ~ItemConfigWindow() = default;
    // The function to run after the user has confirmed the window.
    virtual void setCallback(const std::function<void()>& callback) = 0;
};
