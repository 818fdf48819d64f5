#pragma once

#include "ui/UIShowable.h"

#include <memory>

// One screen of a unit's device tab. The tab shows and hides screens only through this interface.
class DeviceScreenBase : public UIShowable {
public:
    ~DeviceScreenBase() override = default;

    // The screen became the visible screen of the current tab.
    virtual void loaded() {}
    // The screen was hidden or its tab stopped being current.
    virtual void unload() {}

    // Expires when the screen is destroyed, so that a controller that outlives it stops calling it.
    std::weak_ptr<void> lifetime() const { return alive; }

private:
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};
