#pragma once

#include <QFont>
#include <QString>

#include <string>

#include "core/NumberText.h"
#include "ui/AssetManager.h"
#include "widgets/qt/assets/QtFontAsset.h"

// Theme look-ups by name for widgets that build their own style sheets and fonts.

// The colour's text as loaded ("#4C4C4C", "transparent"), ready for a style sheet; empty when no colour is loaded.
inline std::string themeColourText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

// A length for a style sheet, six decimals as "%f" writes them in the C locale ("4.000000"): the style-sheet parser
// wants a point, whatever decimal separator the user's locale has.
inline std::string styleNumber(double x) {
    return ostrel::number_text::fixed(x, 6);
}

// A style sheet of these declarations for the widget and the widgets inside it, but for no window: a tool tip takes
// the style sheets of the widget it is shown for, and a window with a transparent background is drawn black.
inline QString insideWindowStyle(const std::string& declarations) {
    return QString::fromStdString("*:!window { " + declarations + " }");
}

// The font; Qt's default font when no font is loaded.
inline QFont themeFont(const AssetManager& manager, const std::string& name) {
    const auto* font = dynamic_cast<const QtFontAsset*>(manager.getFont(name));
    return font != nullptr ? font->getQFont() : QFont();
}
