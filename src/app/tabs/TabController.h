#pragma once

#include <memory>
#include <vector>

#include "core/LifetimeGuard.h"

class AssetManager;
class TabBase;
class TabLayout;

// Shows one tab at a time in the tab area and tells tabs when they are hidden and shown.
//
// A tab is often replaced or dropped from inside one of its own handlers (a click that navigates elsewhere, or that
// renames or closes what the tab shows). Such a tab is parked here and let go by a deferred call, once control is
// back in the event loop, so that the handler never runs on a destroyed tab.
class TabController {
public:
    TabController(TabLayout& tabLayout, const AssetManager& assetManager);
    // Lets the parked tabs go at once: nothing of theirs runs any more.
    virtual ~TabController();

    TabController(const TabController&) = delete;
    TabController& operator=(const TabController&) = delete;

    // Hides the shown tab and shows this one; the tab shown already is hidden and shown again. A null tab is
    // ignored. The replaced tab is parked.
    void setTab(std::shared_ptr<TabBase> tab);

    // Keeps this reference to the tab until the event loop's next turn, then drops it. A null tab is ignored.
    void releaseLater(std::shared_ptr<TabBase> tab);

    // Hides the shown tab and lets it and every parked tab go at once; nothing is shown afterwards. For the end of
    // the run, when the tabs must go before the services they refer to (never from inside a tab's handler).
    void releaseAll();

    // The tab shown now; null before the first.
    const std::shared_ptr<TabBase>& getCurrentTab() const { return currentTab; }

private:
    void releaseParked();

    TabLayout& tabLayout;
    const AssetManager& assetManager;
    std::shared_ptr<TabBase> currentTab;
    std::vector<std::shared_ptr<TabBase>> parked;
    bool releaseScheduled = false;
    // Last: a pending release finds the controller gone.
    LifetimeGuard lifetime;
};
