/*
 * Builds a new QFont on each call from the stored size, weight and slant; everything else, the
 * family included, comes from the application's default font.
 */
#include "widgets/qt/assets/QtFontAsset.h"

#include <utility>

QtFontAsset::QtFontAsset(std::string family, double pointSize, int weight, bool italic)
    : family(std::move(family)), pointSize(pointSize), weight(weight), italic(italic) {}

QFont QtFontAsset::getQFont(double) const {
    QFont font;
    font.setPointSizeF(pointSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyle(italic ? QFont::StyleItalic : QFont::StyleNormal);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
