#pragma once

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>

#include <string>

class AssetManager;

// What a document's tab shows while its edits wait for a disk that does not answer: a line across the tab, above what
// it edits, in the theme's text font on the tiles' background.
namespace unwritten_note {

// Shows the text in `note`, made and put in the layout at `index` when missing (at its end when it holds fewer);
// an empty text takes the note away.
void show(QPointer<QLabel>& note, QBoxLayout* layout, int index, const std::string& text, const AssetManager& assets);

} // namespace unwritten_note
