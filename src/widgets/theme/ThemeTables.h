#pragma once

#include <map>
#include <string>
#include <vector>

// The built-in theme: every colour, font and icon the user interface asks the asset manager for, by name.
// AssetsLoader loads these tables; nothing else holds a colour value, a font or a picture.

// One font of the theme. Weights are on the 1 to 1000 scale (400 normal, 700 bold, 900 black).
struct ThemeFont {
    std::string name;
    int size; // points
    int weight;
    bool italic;
};

// One icon of the theme: its picture is "<theme>/<file>" in the image resources, fitted into a square of
// trunc(mPx x scale) pixels.
struct ThemeIcon {
    std::string name;
    std::string file;
    double scale; // in mPx
};

// The family every font row names; the font asset builds its fonts on the application's default family anyway.
extern const std::string THEME_FONT_FAMILY;

// The 19 fonts, in load order.
extern const std::vector<ThemeFont> THEME_FONTS;

// The 121 icons, in load order. The same names and files serve every theme; only the picture folder differs.
extern const std::vector<ThemeIcon> THEME_ICONS;

// Theme name -> colour name -> colour text ("#" and hex digits as written, "#000", or a colour keyword).
// Exactly the themes "light" (54 colours) and "dark" (50); neither holds "default", which the loader adds.
extern const std::map<std::string, std::map<std::string, std::string>> COLOR_MAPS;
