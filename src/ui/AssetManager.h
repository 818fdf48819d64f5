#pragma once

#include <functional>
#include <string>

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
    // Runs the function once, that many milliseconds later, on the GUI thread; never before the caller returns.
    virtual void executeAfter(int milliseconds, std::function<void()> function) const = 0;
    // The layout unit mPx in whole pixels.
    virtual int getmPx() const = 0;
};
