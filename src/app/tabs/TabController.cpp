/*
 * Swaps the tab shown in the layout and delays the destruction of the one it replaces. A replaced
 * tab moves from currentTab to parked, which a zero-delay call through the asset manager later
 * empties. However many tabs are parked meanwhile, releaseScheduled keeps that to one pending
 * call; releaseAll skips the wait.
 */
#include "app/tabs/TabController.h"

#include <utility>

#include "ui/AssetManager.h"
#include "ui/tabs/TabBase.h"
#include "ui/tabs/TabLayout.h"

TabController::TabController(TabLayout& tabLayout, const AssetManager& assetManager)
    : tabLayout(tabLayout), assetManager(assetManager) {}

TabController::~TabController() = default;

void TabController::setTab(std::shared_ptr<TabBase> tab) {
    if (!tab) {
        return;
    }
    std::shared_ptr<TabBase> previous = currentTab;
    if (previous) {
        previous->unload();
    }
    currentTab = std::move(tab);
    tabLayout.setTab(*currentTab);
    currentTab->loaded();
    // The same tab shown again is still held by currentTab, so there is nothing to park.
    if (previous != currentTab) {
        releaseLater(std::move(previous));
    }
}

void TabController::releaseLater(std::shared_ptr<TabBase> tab) {
    if (!tab) {
        return;
    }
    parked.push_back(std::move(tab));
    if (!releaseScheduled) {
        releaseScheduled = true;
        assetManager.executeAfter(0, lifetime, [this] { releaseParked(); });
    }
}

void TabController::releaseParked() {
    // Reset before any tab goes, so that a tab parked by a destructor schedules a call of its own.
    releaseScheduled = false;
    // Taken out first: a tab's destructor may park another tab, which then waits for the next turn.
    std::vector<std::shared_ptr<TabBase>> released = std::move(parked);
    parked.clear();
    for (std::shared_ptr<TabBase>& tab : released) {
        tab.reset();
    }
}

void TabController::releaseAll() {
    std::shared_ptr<TabBase> shown = std::move(currentTab);
    currentTab.reset();
    if (shown) {
        shown->unload();
    }
    // As at destruction: the parked tabs first, the shown tab last.
    releaseParked();
    shown.reset();
}
