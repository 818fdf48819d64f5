#pragma once

#include <QWidget>

#include <memory>

#include "ui/qt/assets/QtAssetManager.h"
#include "ui/theme/AssetsLoader.h"

namespace ostrel_test {

// The studio's own theme in a real asset manager, loaded once per test program: the kit's widgets are checked
// against the colours, fonts and icons they are shown with.
inline QtAssetManager& lightTheme() {
    static QtAssetManager* manager = [] {
        auto* loaded = new QtAssetManager();
        AssetsLoader("light").loadAssets(loaded);
        return loaded;
    }();
    return *manager;
}

// An asset manager whose layout unit is exactly 10 pixels, whatever the machine's fonts measure: what a widget builds
// from layout units can be checked against literal pixel numbers and style sheet texts.
class TenPixelAssets : public QtAssetManager {
public:
    int getmPx() const override { return 10; }
};

// The studio's theme at a layout unit of 10 pixels.
inline QtAssetManager& lightThemeAtTenPixels() {
    static QtAssetManager* manager = [] {
        auto* loaded = new TenPixelAssets();
        AssetsLoader("light").loadAssets(loaded);
        return loaded;
    }();
    return *manager;
}

// Takes over a kit widget's parentless showable for the length of a test.
inline std::unique_ptr<QWidget> adopt(void* showable) {
    return std::unique_ptr<QWidget>(static_cast<QWidget*>(showable));
}

} // namespace ostrel_test
