#include "app/TabController.h"

#include <utility>

#include "ui/TabBase.h"
#include "ui/TabLayout.h"

TabController::TabController(TabLayout& tabLayout) : tabLayout(tabLayout) {}

TabController::~TabController() = default;

void TabController::setTab(std::shared_ptr<TabBase> tab) {
    if (!tab) {
        return;
    }
    // Kept until the new tab is loaded: an uncached old tab must outlive its own unload and the layout's swap.
    std::shared_ptr<TabBase> previous = currentTab;
    if (previous) {
        previous->unload();
    }
    currentTab = std::move(tab);
    tabLayout.setTab(*currentTab);
    currentTab->loaded();
}
