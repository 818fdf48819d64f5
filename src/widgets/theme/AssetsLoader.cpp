/*
 * Copies the built-in tables into the asset manager, one load call per entry. Fonts are the same
 * for every theme; the theme's name picks the image folder and the colour table.
 */
#include "widgets/theme/AssetsLoader.h"

#include <cassert>
#include <ostream>

#include "core/Logger.h"
#include "widgets/theme/ThemeTables.h"

void AssetsLoader::loadAssets(AssetManager* manager) {
    loadFonts(manager);
    loadIcons(manager);
    loadColors(manager);
}

void AssetsLoader::loadFonts(AssetManager* manager) {
    assert(manager != nullptr);
    for (const ThemeFont& font : THEME_FONTS) {
        manager->loadFont(font.name, THEME_FONT_FAMILY, font.size, font.weight, font.italic);
    }
}

void AssetsLoader::loadIcons(AssetManager* manager) {
    assert(manager != nullptr);
    // No catch here: a theme with a missing picture must not start half-drawn.
    for (const ThemeIcon& icon : THEME_ICONS) {
        // For the theme "light", the icon "ok" is loaded from "light/ok.png".
        manager->loadIcon(icon.name, theme + "/" + icon.file, icon.scale);
    }
}

void AssetsLoader::loadColors(AssetManager* manager) {
    assert(manager != nullptr);
    // Loaded ahead of the lookup, so it is there even when the theme has no table.
    manager->loadColor("default", "yellow");
    const auto table = COLOR_MAPS.find(theme);
    if (table == COLOR_MAPS.end()) {
        return;
    }
    for (const auto& [name, value] : table->second) {
        manager->loadColor(name, value);
        ostrel::log << ostrel::DEBUG << "Loaded color: " << name << ", " << value << std::endl;
    }
}
