#pragma once

#include "ui/UIShowable.h"

// A kit widget that can be switched off. The defaults only flip the flag; widgets that restyle override both.
class Widget : public UIShowable {
public:
    ~Widget() override = default;
    virtual void enable() { enabled = true; }
    virtual void disable() { enabled = false; }

    bool enabled = true;
};
