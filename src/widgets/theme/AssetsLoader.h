#pragma once

#include <string>

#include "ui/AssetManager.h"

// Fills an asset manager with one built-in theme: its fonts, its icons (pictures from the theme's image folder) and
// its colours. The studio always loads "light".
class AssetsLoader {
public:
    explicit AssetsLoader(const std::string& theme) : theme(theme) {}
    virtual ~AssetsLoader() = default;

    // Fonts, then icons, then colours. A picture missing from the resources ends the load with the manager's error.
    void loadAssets(AssetManager* manager);

    void loadFonts(AssetManager* manager);
    // Throws whatever the manager's loadIcon throws (a picture it cannot load); the icons before it stay loaded.
    void loadIcons(AssetManager* manager);
    // "default" = "yellow", then the theme's colours in name order, each logged at DEBUG. A theme without a colour
    // table gets "default" only.
    void loadColors(AssetManager* manager);

private:
    std::string theme;
};
