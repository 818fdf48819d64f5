#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/LifetimeGuard.h"
#include "ui/Assets.h"

// The theme's colours, fonts and icons by name, the layout unit, and the GUI thread's one-shot timer.
class AssetManager {
public:
    virtual ~AssetManager() = default;

    virtual void loadIcon(const std::string& name, const std::string& path, double scale) = 0;
    virtual void loadFont(const std::string& name, const std::string& family, int size, int weight, bool italic) = 0;
    virtual void loadColor(const std::string& name, const std::string& value) = 0;
    // The getters hand out assets that the manager keeps owning.
    virtual IconAsset* getIcon(const std::string& name) const = 0;
    virtual FontAsset* getFont(const std::string& name) const = 0;
    virtual ColorAsset* getColor(const std::string& name) const = 0;
    // Runs the function once, that many milliseconds later, on the GUI thread, never before the caller returns, and
    // only if its owner still lives then: the call is dropped once the owner's token has expired (an empty token
    // counts as expired). The owner is checked on the GUI thread, just before the call.
    virtual void executeAfter(int milliseconds, std::weak_ptr<void> owner, std::function<void()> function) const = 0;
    // The same, owned by whatever holds the guard.
    void executeAfter(int milliseconds, const LifetimeGuard& owner, std::function<void()> function) const {
        executeAfter(milliseconds, owner.watch(), std::move(function));
    }
    // The layout unit mPx in whole pixels.
    virtual int getmPx() const = 0;
};
