#pragma once

#include "ui/UIShowable.h"

// The tab area of the main window.
class TabLayout : public UIShowable {
public:
    ~TabLayout() override = default;
    // Shows the tab's widget in place of the current one.
    virtual void setTab(UIShowable& tab) = 0;
};
