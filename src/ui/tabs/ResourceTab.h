#pragma once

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

protected:
    // The tab's controller, which follows its file; set by a tab that owns one. Null: nothing is followed.
    ResourceTabControllerBase* fileFollower = nullptr;
};
