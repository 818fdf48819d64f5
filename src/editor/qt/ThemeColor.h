#pragma once

#include <QColor>
#include <QString>

#include <string>

#include "ui/AssetManager.h"

// The boards' access to theme colours by name: the colour text as loaded (for style sheets) and its parsed value.
// A manager without any colour gives an empty text and an invalid colour rather than failing.
inline std::string themeColorText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* asset = manager.getColor(name);
    return asset != nullptr ? asset->getRawStr() : std::string();
}

inline QColor themeColor(const AssetManager& manager, const std::string& name) {
    return QColor::fromString(QString::fromStdString(themeColorText(manager, name)));
}
