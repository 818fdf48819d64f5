/*
 * Supplies the labels that stand for tree nodes: a styled one with a title, and an empty one for a
 * dummy node. Each label is made without a parent. A destructor deletes it only if no widget has
 * taken it by then; otherwise its Qt parent does.
 */
#include "ui/qt/tree/TitleTreeNodeGraphics.h"

#include <utility>

#include "ui/AssetManager.h"
#include "ui/qt/assets/QtFontAsset.h"
#include "ui/qt/assets/QtThemeLookup.h"
#include "ui/qt/widgets/QtPlainLabel.h"

namespace {

std::string colourText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

// The guarded pointer is null if a Qt parent has already destroyed the label, which prevents a
// second delete.
void deleteIfUnplaced(QPointer<QLabel>& label) {
    if (label && label->parent() == nullptr) {
        delete label.data();
    }
}

} // namespace

TitleTreeNodeGraphics::TitleTreeNodeGraphics(AssetManager* manager, const std::string& title) : manager(manager) {
    const int mPx = manager->getmPx();
    label = new QtPlainLabel(QString::fromStdString(title), nullptr);
    // Without a "tree_title" font of the Qt class the label keeps its default font.
    if (const auto* font = dynamic_cast<const QtFontAsset*>(manager->getFont("tree_title"))) {
        label->setFont(font->getQFont());
    }
    label->setStyleSheet(QString::fromStdString("background: transparent; color:" + colourText(*manager, "tree_title") +
                                                ";padding-left:" + styleNumber(mPx) + "px;"));
    // The fraction is cut: an mPx of 7 gives 17.5 and so a height of 17.
    label->setFixedHeight(static_cast<int>(mPx * 2.5));
}

TitleTreeNodeGraphics::~TitleTreeNodeGraphics() {
    deleteIfUnplaced(label);
}

void TitleTreeNodeGraphics::setName(std::string name) {
    // A rename that comes after the label has gone is ignored.
    if (label) {
        label->setText(QString::fromStdString(name));
    }
}

DummyTreeNodeGraphics::DummyTreeNodeGraphics() {
    label = new QtPlainLabel(QString(), nullptr);
}

DummyTreeNodeGraphics::~DummyTreeNodeGraphics() {
    deleteIfUnplaced(label);
}
