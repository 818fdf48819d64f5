#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <string>

#include "ui/AssetManager.h"
#include "widgets/qt/assets/QtColorAsset.h"
#include "widgets/qt/assets/QtFontAsset.h"

// The wave viewer's reads of the theme: a colour as style-sheet text or as a colour, a font.
namespace wave_viewer::theme {

inline QString colourText(const AssetManager* manager, const std::string& name) {
    const auto* colour = manager != nullptr ? dynamic_cast<const QtColorAsset*>(manager->getColor(name)) : nullptr;
    return colour != nullptr ? colour->getColorStr() : QString();
}

inline QColor colour(const AssetManager* manager, const std::string& name) {
    const auto* colour = manager != nullptr ? dynamic_cast<const QtColorAsset*>(manager->getColor(name)) : nullptr;
    return colour != nullptr ? colour->getColor() : QColor();
}

inline QFont font(const AssetManager* manager, const std::string& name) {
    const auto* font = manager != nullptr ? dynamic_cast<const QtFontAsset*>(manager->getFont(name)) : nullptr;
    return font != nullptr ? font->getQFont(0.0) : QFont();
}

} // namespace wave_viewer::theme
