#pragma once

#include "ui/AssetManager.h"
#include "widgets/qt/LightThemeManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace waveviewer_test {

// The light theme, except that deferred calls wait in a list until the test runs them; an expired owner drops
// the call as the real timer does.
class SteppedAssets : public AssetManager {
public:
    void loadIcon(const std::string&, const std::string&, double) override {}
    void loadFont(const std::string&, const std::string&, int, int, bool) override {}
    void loadColor(const std::string&, const std::string&) override {}
    IconAsset* getIcon(const std::string& name) const override { return ostrel_test::lightTheme().getIcon(name); }
    FontAsset* getFont(const std::string& name) const override { return ostrel_test::lightTheme().getFont(name); }
    ColorAsset* getColor(const std::string& name) const override { return ostrel_test::lightTheme().getColor(name); }
    int getmPx() const override { return ostrel_test::lightTheme().getmPx(); }
    using AssetManager::executeAfter;
    void executeAfter(int milliseconds, std::weak_ptr<void> owner, std::function<void()> function) const override {
        delays.push_back(milliseconds);
        pending.push_back([owner = std::move(owner), function = std::move(function)] {
            if (owner.lock()) {
                function();
            }
        });
    }
    // Runs what is pending now; what those calls arm waits for the next step.
    void step() {
        std::vector<std::function<void()>> due;
        due.swap(pending);
        for (const auto& call : due) {
            call();
        }
    }

    mutable std::vector<std::function<void()>> pending;
    mutable std::vector<int> delays;
};

} // namespace waveviewer_test
