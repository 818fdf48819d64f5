#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/AssetManager.h"
#include "widgets/qt/assets/QtColorAsset.h"
#include "widgets/qt/assets/QtFontAsset.h"
#include "widgets/qt/assets/QtIconAsset.h"

// The theme store of the Qt side: colours, fonts and icons by name, the layout unit mPx (the width of "0" in the
// default font at 10 pt) and the GUI thread's one-shot timer. Create it after the application object.
//
// An asset handed out stays valid while the manager lives, even after a later load replaced it under its name.
class QtAssetManager : public AssetManager {
public:
    QtAssetManager();
    ~QtAssetManager() override;

    void loadIcon(const std::string& name, const std::string& path, double scale) override;
    void loadFont(const std::string& name, const std::string& family, int size, int weight, bool italic) override;
    void loadColor(const std::string& name, const std::string& value) override;
    // The asset of that name; else the one whose name sorts first; null when none of its kind is loaded.
    IconAsset* getIcon(const std::string& name) const override;
    FontAsset* getFont(const std::string& name) const override;
    ColorAsset* getColor(const std::string& name) const override;
    using AssetManager::executeAfter;
    void executeAfter(int milliseconds, std::weak_ptr<void> owner, std::function<void()> function) const override;
    int getmPx() const override { return mPx; }

    std::size_t iconCount() const { return icons.size(); }
    std::size_t fontCount() const { return fonts.size(); }
    std::size_t colorCount() const { return colors.size(); }

private:
    template <typename Asset>
    void store(std::map<std::string, Asset*>& table, const std::string& name, std::unique_ptr<Asset> asset);

    std::map<std::string, QtIconAsset*> icons;
    std::map<std::string, QtFontAsset*> fonts;
    std::map<std::string, QtColorAsset*> colors;
    // Every asset ever loaded, replaced ones included, so that no pointer handed out dangles.
    std::vector<std::unique_ptr<IconAsset>> ownedIcons;
    std::vector<std::unique_ptr<FontAsset>> ownedFonts;
    std::vector<std::unique_ptr<ColorAsset>> ownedColors;
    int mPx;
};
