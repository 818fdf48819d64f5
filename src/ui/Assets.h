#pragma once

#include <string>

// Theme assets as logic code sees them. Fonts and icons are opaque here; toolkit code downcasts them.

class ColorAsset {
public:
    virtual ~ColorAsset() = default;
    // The colour text exactly as loaded: "#" and hexadecimal digits, or a colour name.
    virtual std::string getRawStr() const = 0;
};

class FontAsset {
public:
    virtual ~FontAsset() = default;
};

class IconAsset {
public:
    virtual ~IconAsset() = default;
};
