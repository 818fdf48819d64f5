/*
 * Creates, updates or removes a single note label, with the caller's QPointer as the only record
 * of whether it exists.
 */
#include "tabs/qt/UnwrittenNote.h"

#include <algorithm>

#include "ui/AssetManager.h"
#include "widgets/qt/assets/QtThemeLookup.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

namespace unwritten_note {

void show(QPointer<QLabel>& note, QBoxLayout* layout, int index, const std::string& text, const AssetManager& assets) {
    if (text.empty()) {
        // Deleting the label clears the QPointer, so the next text builds a new one; with no label
        // this does nothing.
        delete note.data();
        return;
    }
    if (!note && layout != nullptr) {
        note = new QtPlainLabel();
        note->setWordWrap(true);
        note->setFont(themeFont(assets, "text"));
        const int mPx = assets.getmPx();
        note->setContentsMargins(2 * mPx, mPx, 2 * mPx, mPx);
        note->setStyleSheet(QString::fromStdString("color: " + themeColourText(assets, "text") +
                                                   "; background-color: " + themeColourText(assets, "tile_background") +
                                                   ";"));
        // An index of 1 in an empty layout becomes 0, the end.
        layout->insertWidget(std::min(index, layout->count()), note);
    }
    // Without a label or a layout to put one in, nothing is shown.
    if (note) {
        note->setText(QString::fromStdString(text));
        note->show();
    }
}

} // namespace unwritten_note
