/*
 * Draws one tree row and turns mouse presses and rename input into callbacks. The row filter and
 * the three icon buttons all lead to leftPress and rightPress, which call whatever the tree has
 * set. Changes of selection, folding or status alter stored state and then go through updateIcons,
 * which repaints from that state. A rename runs from startRename to either confirmRename or
 * cancelRename, both ending in endRename, with the editing flag deciding whether one is open. The
 * row and its child widgets may be destroyed by Qt first, so they are held by guarded pointers.
 */
#include "widgets/qt/tree/ItemTreeNodeGraphics.h"

#include <ostream>
#include <utility>

#include "core/Logger.h"
#include "ui/AssetManager.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/assets/QtThemeLookup.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

namespace {

std::unique_ptr<WidgetAttributes> transparentButton(float paddingLeft, float paddingRight) {
    auto attributes = std::make_unique<WidgetAttributes>();
    attributes->backgroundColor = "transparent";
    attributes->paddingLeft = paddingLeft;
    attributes->paddingRight = paddingRight;
    return attributes;
}

QWidget* widgetOf(IconButtonWidget& button) {
    // getShowable returns a void*, so this cast relies on the button handing out exactly a
    // QWidget*.
    return static_cast<QWidget*>(button.getShowable());
}

} // namespace

ItemTreeNodeGraphics::ItemTreeNodeGraphics(AssetManager* manager, const std::string& name, ItemTreeNodeIconSet icons,
                                           int level)
    : manager(manager), normal(std::move(icons.normal)), selected(std::move(icons.selected)),
      background(std::move(icons.background)) {
    const int mPx = manager->getmPx();

    row = new QWidget(nullptr);
    layout = new QtHBoxLayoutNM(row);
    nameLabel = new QtPlainLabel(QString::fromStdString(name), nullptr);
    // The product is cut to whole pixels: an mPx of 5 gives 17.5 and so a height of 17.
    row->setFixedHeight(static_cast<int>(mPx * 3.5));

    filter = new QtMouseEventsFilter(row);
    // As a child of the row, the filter is destroyed with it and the guarded pointer turns null.
    filter->setParent(row);
    filter->leftPressCallback = [this] { leftPress(); };
    filter->rightPressCallback = [this] { rightPress(); };

    // The arrow's indentation grows two units per level.
    const auto arrowIndent = static_cast<float>(2.0 * level + 1.0 + 0.5);
    // A row without a kind icon gets no gap, so an empty space does not push its name to the
    // right.
    const float typeGap = selected.typeIcon == "none" ? 0.0f : 0.8f;
    // At level 2 the arrow's left padding is 2 * 2 + 1.5 = 5.5 units. The icon names given to
    // these three buttons are provisional: updateIcons at the end of the constructor replaces
    // them.
    foldArrow = std::make_unique<QtIconButtonWidget>("wave_lane_fit", transparentButton(arrowIndent, 0.5f), manager);
    statusDot = std::make_unique<QtIconButtonWidget>("red_dot", transparentButton(0.8f, 0.0f), manager);
    typeIcon = std::make_unique<QtIconButtonWidget>("green_dot", transparentButton(0.0f, typeGap), manager);
    // A press on an icon has to act like a press on the row around it, so the buttons get the same
    // two handlers.
    for (IconButtonWidget* button : {foldArrow.get(), statusDot.get(), typeIcon.get()}) {
        button->SetLeftPressCallback([this] { leftPress(); });
        button->SetRightPressCallback([this] { rightPress(); });
    }

    renameEntry = new QtLineEdit(nullptr);
    renameEntry->setStyleSheet("background: white;");
    renameEntry->setFont(themeFont(*manager, "tree_item"));
    renameEntry->cancelCallback = [this] { cancelRename(); };
    renameEntry->confirmCallback = [this] { confirmRename(); };

    // The entry stands right after the label, so swapping them for a rename keeps the text in
    // place. The closing stretch takes the spare width and keeps the items together at the left.
    layout->addWidget(widgetOf(*foldArrow));
    layout->addWidget(widgetOf(*typeIcon));
    layout->addWidget(nameLabel);
    layout->addWidget(renameEntry);
    layout->addWidget(widgetOf(*statusDot));
    layout->addStretch(0);

    renameEntry->hide();
    nameLabel->setAlignment(Qt::AlignVCenter);
    nameLabel->setFont(themeFont(*manager, "tree_item"));

    // Has to come after the three buttons exist, since updateIcons uses them without a check.
    updateIcons();
}

ItemTreeNodeGraphics::~ItemTreeNodeGraphics() {
    // The row widget may outlive this object (its parent deletes it, maybe later): nothing it receives may reach
    // back here. The buttons detach themselves as they go.
    if (filter) {
        filter->leftPressCallback = nullptr;
        filter->rightPressCallback = nullptr;
    }
    if (renameEntry) {
        renameEntry->cancelCallback = nullptr;
        renameEntry->confirmCallback = nullptr;
    }
    if (row && row->parent() == nullptr) {
        delete row.data();
    }
}

void* ItemTreeNodeGraphics::getShowable() {
    return row.data();
}

void ItemTreeNodeGraphics::setName(std::string name) {
    if (nameLabel) {
        nameLabel->setText(QString::fromStdString(name));
    }
}

// The dot is stored in all three looks, so a later select or unselect shows the right one without
// being told again.
void ItemTreeNodeGraphics::setStatusIconSet(StatusIconSet icons) {
    // The explorer restates every unit's state a few times a second: an unchanged dot repaints nothing.
    if (icons.selected == selected.statusIcon && icons.normal == normal.statusIcon &&
        icons.background == background.statusIcon) {
        return;
    }
    selected.statusIcon = std::move(icons.selected);
    normal.statusIcon = std::move(icons.normal);
    background.statusIcon = std::move(icons.background);
    updateIcons();
}

void ItemTreeNodeGraphics::fold() {
    isFolded = true;
    updateIcons();
}

void ItemTreeNodeGraphics::unfold() {
    isFolded = false;
    updateIcons();
}

void ItemTreeNodeGraphics::select() {
    isSelected = true;
    updateIcons();
}

void ItemTreeNodeGraphics::unselect() {
    isSelected = false;
    updateIcons();
}

// The buttons are owned by this object and need no check; the row and the label may already have
// gone with their Qt parent.
void ItemTreeNodeGraphics::updateIcons() {
    const IconSet& look = isSelected ? selected : normal;
    foldArrow->setIcon(isFolded ? look.foldedIcon : look.unfoldedIcon);
    statusDot->setIcon(look.statusIcon);
    typeIcon->setIcon(look.typeIcon);
    if (row) {
        row->setStyleSheet(
            QString::fromStdString("background:" + themeColourText(*manager, look.backgroundColor) + ";"));
    }
    if (nameLabel) {
        nameLabel->setStyleSheet(QString::fromStdString("color:" + themeColourText(*manager, look.textColor) + ";"));
    }
}

void ItemTreeNodeGraphics::startRename(RenameCallback callback) {
    if (editing || !nameLabel || !renameEntry) {
        return;
    }
    // Replaced only when no rename is open, so a second request cannot take over the answer to the
    // first.
    renameCallback = std::move(callback);
    renameEntry->setText(nameLabel->text());
    nameLabel->hide();
    renameEntry->show();
    renameEntry->setFocus(Qt::OtherFocusReason);
    renameEntry->selectAll();
    // Set last: a cancel or confirm that arrives while the field is still being opened finds no
    // rename and does nothing.
    editing = true;
}

void ItemTreeNodeGraphics::leftPress() {
    ostrel::log << ostrel::DEBUG << "Left click on TreeNodeGraphics: " << std::endl;
    if (leftPressCallback) {
        // From a copy: the tree's handling may end in an owner removing this row.
        const Callback run = leftPressCallback;
        run();
    }
}

void ItemTreeNodeGraphics::rightPress() {
    if (rightPressCallback) {
        // Copied for the same reason as in leftPress: the handler may replace the callback or
        // destroy this object while it runs.
        const Callback run = rightPressCallback;
        run();
    }
}

void ItemTreeNodeGraphics::confirmRename() {
    if (!editing) {
        return;
    }
    // The field closes before the owner hears of the name: hiding it moves the focus away, and that focus loss
    // must find the rename already over.
    const std::string text = renameEntry ? renameEntry->text().toStdString() : std::string();
    // Copied because the owner may start another rename or remove the row from inside the report;
    // after the report nothing of this object is touched.
    const RenameCallback report = renameCallback;
    endRename();
    if (report) {
        report(text);
    }
}

void ItemTreeNodeGraphics::cancelRename() {
    // Losing the focus leads here too, including the loss that endRename causes itself; the flag
    // is already false by then, so the rename is not ended twice.
    if (editing) {
        endRename();
    }
}

void ItemTreeNodeGraphics::endRename() {
    // Cleared before the focus moves, because clearFocus and hide can call back into cancelRename.
    editing = false;
    if (renameEntry) {
        // Hidden, the entry would keep the focus when nothing else takes it, and swallow the user's next keys.
        if (renameEntry->hasFocus()) {
            renameEntry->clearFocus();
        }
        renameEntry->hide();
    }
    if (nameLabel) {
        nameLabel->show();
    }
}
