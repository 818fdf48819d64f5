#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ui/tabs/TabBase.h"
#include "ui/tabs/TabLayout.h"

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

// A tab with a handler of its own, as a click in it would run one; the test says what the handler does (navigate
// elsewhere, close what the tab shows). What happened to the tab is kept in a record that outlives it.
class HandlerTab : public RecordingTab {
public:
    struct Record {
        bool destroyed = false;
        // Whether the tab still lived when its last handler returned.
        bool aliveWhenHandlerReturned = false;
    };

    explicit HandlerTab(std::function<void()> action) : action(std::move(action)) {}
    ~HandlerTab() override { record->destroyed = true; }

    // Runs the action as the tab's handler. Touches only locals once the action has run: the tab may be gone.
    void handle() {
        const std::shared_ptr<Record> kept = record;
        const std::function<void()> run = action;
        run();
        kept->aliveWhenHandlerReturned = !kept->destroyed;
    }

    std::function<void()> action;
    const std::shared_ptr<Record> record = std::make_shared<Record>();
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
