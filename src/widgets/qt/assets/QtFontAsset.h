#pragma once

#include <QFont>

#include <string>

#include "ui/Assets.h"

// A theme font. Every font of the studio is drawn in the application's default family, the one the layout unit is
// measured on, so the family given at load is kept but not applied.
class QtFontAsset : public FontAsset {
public:
    // weight: 100 to 900, as QFont::Weight.
    QtFontAsset(std::string family, double pointSize, int weight, bool italic);

    // The argument is not used; it is there for callers that pass a scale.
    QFont getQFont(double unused = 0.0) const;

    const std::string& getFamily() const { return family; }

private:
    std::string family;
    double pointSize;
    int weight;
    bool italic;
};
