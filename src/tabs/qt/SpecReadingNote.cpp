/*
 * Makes the label shown while circuits are being read, falling back to defaults where the theme
 * lacks an asset.
 */
#include "tabs/qt/SpecReadingNote.h"

#include <string>

#include "ui/AssetManager.h"
#include "widgets/qt/assets/QtFontAsset.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

namespace spec_reading_note {

QLabel* make(const AssetManager& assets) {
    auto* note = new QtPlainLabel(QString::fromUtf8(kText));
    note->setAlignment(Qt::AlignCenter);
    // The cast gives null for a missing font and for one of another kind; the label then keeps its
    // default font.
    if (const auto* font = dynamic_cast<const QtFontAsset*>(assets.getFont("normal"))) {
        note->setFont(font->getQFont(0.0));
    }
    const ColorAsset* text = assets.getColor("text");
    const ColorAsset* background = assets.getColor("background");
    note->setStyleSheet(QString::fromStdString(
        "color: " + (text != nullptr ? text->getRawStr() : std::string("black")) +
        "; background-color: " + (background != nullptr ? background->getRawStr() : std::string("transparent")) + ";"));
    return note;
}

} // namespace spec_reading_note
