#pragma once

#include <memory>

class TabBase;
class TabLayout;

// Shows one tab at a time in the tab area and tells tabs when they are hidden and shown.
class TabController {
public:
    explicit TabController(TabLayout& tabLayout);
    virtual ~TabController();

    TabController(const TabController&) = delete;
    TabController& operator=(const TabController&) = delete;

    // Hides the shown tab and shows this one; the tab shown already is hidden and shown again. A null tab is
    // ignored.
    void setTab(std::shared_ptr<TabBase> tab);

    // The tab shown now; null before the first.
    const std::shared_ptr<TabBase>& getCurrentTab() const { return currentTab; }

private:
    TabLayout& tabLayout;
    std::shared_ptr<TabBase> currentTab;
};
