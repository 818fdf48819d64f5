#pragma once

#include "ui/UIShowable.h"

// A page of the tab area. Tabs travel as std::shared_ptr<TabBase> once created.
class TabBase : public UIShowable {
public:
    ~TabBase() override = default;
    // Called when the tab is hidden.
    virtual void unload() {}
    // Called each time the tab is shown.
    virtual void loaded() {}
};
