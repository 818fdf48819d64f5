#pragma once

class AssetManager;
class UIGraphicsAccesoryBuilder;

// What the rows of an item configuration window are built with. Whoever opens a window makes one and drops it once
// the window is built; the window keeps neither the record nor a reference to it.
struct ItemConfigFactory {
    ItemConfigFactory(UIGraphicsAccesoryBuilder* builder, AssetManager* assets) : builder(builder), assets(assets) {}
    ItemConfigFactory(const ItemConfigFactory&) = default;
    ItemConfigFactory& operator=(const ItemConfigFactory&) = default;
    virtual ~ItemConfigFactory() = default;

    UIGraphicsAccesoryBuilder* builder;
    AssetManager* assets;
};
