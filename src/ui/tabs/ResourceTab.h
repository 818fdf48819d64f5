#pragma once

#include <functional>

#include "ui/tabs/ResourceTabControllerBase.h"
#include "ui/tabs/TabBase.h"

// The page of one resource of a project (circuit, monitor, configuration, log setup, log, or a read error).
class ResourceTab : public TabBase {
public:
    ~ResourceTab() override = default;

    // While it is shown, a tab with a follower follows its file (see ResourceTabControllerBase::tabShown).
    void loaded() override {
        if (fileFollower != nullptr) {
            fileFollower->tabShown(true);
        }
    }
    void unload() override {
        if (fileFollower != nullptr) {
            fileFollower->tabShown(false);
        }
    }
    // Calls `drawn` once the tab shows its document, within this call where it does already: most tabs do from the
    // start, a circuit's once its board is drawn from the project's spec. A tab let go first never calls it.
    virtual void whenDrawn(std::function<void()> drawn) { drawn(); }

protected:
    // The tab's controller, which follows its file; set by a tab that owns one. Null: nothing is followed.
    ResourceTabControllerBase* fileFollower = nullptr;
};
