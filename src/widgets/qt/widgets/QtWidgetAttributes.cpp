/*
 * Turns a record of theme names and unit sizes into values a Qt widget can use directly. All the
 * work happens in the constructor, which looks up colours and fonts in the manager and multiplies
 * sizes by mPx. The results are copies: changing the record or the theme afterwards does not alter
 * them.
 */
#include "widgets/qt/widgets/QtWidgetAttributes.h"

#include <cassert>
#include <utility>

#include "ui/AssetManager.h"
#include "widgets/qt/assets/QtFontAsset.h"

namespace {

std::string colourText(const AssetManager& manager, const std::string& name) {
    // The text as loaded, which is what the Qt colour asset gives as its colour string.
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

QFont resolveFont(const AssetManager& manager, const std::string& name) {
    // The cast gives null both for a null font and for one that is not a QtFontAsset; either way
    // the widget gets Qt's default font.
    const auto* font = dynamic_cast<const QtFontAsset*>(manager.getFont(name));
    return font != nullptr ? font->getQFont(0.0) : QFont();
}

} // namespace

QtWidgetAttributes::QtWidgetAttributes(const AssetManager* manager, std::unique_ptr<WidgetAttributes> attributes)
    : manager(manager), attributes(std::move(attributes)) {
    assert(this->manager != nullptr);
    // The parameter of the same name has been moved from, so the member must be reached through
    // this. A null record is replaced by a default one.
    if (!this->attributes) {
        this->attributes = std::make_unique<WidgetAttributes>();
    }
    const WidgetAttributes& record = *this->attributes;

    foregroundColor = colourText(*manager, record.foregroundColor);
    fieldColor = colourText(*manager, record.fieldColor);
    backgroundColor = colourText(*manager, record.backgroundColor);
    errorColor = colourText(*manager, record.errorColor);

    font = resolveFont(*manager, record.font);
    errorFont = resolveFont(*manager, record.errorFont);

    alignment = alignmentFlags(record.alignment);

    const auto mPx = static_cast<float>(manager->getmPx());
    // With an mPx of 4, a width of 10 becomes 40 and one of -1 becomes -4.
    width = record.width * mPx;
    height = record.height * mPx;
    paddingTop = record.paddingTop * mPx;
    paddingLeft = record.paddingLeft * mPx;
    paddingBottom = record.paddingBottom * mPx;
    paddingRight = record.paddingRight * mPx;
}

int QtWidgetAttributes::alignmentFlags(int code) {
    switch (code) {
    case 0:
        return Qt::AlignLeft;
    case 1:
        return Qt::AlignRight;
    case 2:
        return Qt::AlignTop;
    case 3:
        return Qt::AlignBottom;
    default:
        return Qt::AlignCenter;
    }
}
