#pragma once

#include <cstddef>
#include <vector>

#include "ui/TabBase.h"
#include "ui/TabLayout.h"

namespace ostrel_test {

// A tab that counts how often it was shown and hidden. Its showable is the object itself, so that tabs are told
// apart by their showables too.
class RecordingTab : public TabBase {
public:
    void* getShowable() override { return this; }
    void unload() override { ++unloadCount; }
    void loaded() override { ++loadedCount; }

    std::size_t loadedCount = 0;
    std::size_t unloadCount = 0;
};

// A tab area that remembers every tab it was asked to show.
class RecordingTabLayout : public TabLayout {
public:
    void* getShowable() override { return this; }
    void setTab(UIShowable& tab) override { shown.push_back(&tab); }

    // The tab shown now; null before the first setTab.
    UIShowable* current() const { return shown.empty() ? nullptr : shown.back(); }

    std::vector<UIShowable*> shown;
};

} // namespace ostrel_test
