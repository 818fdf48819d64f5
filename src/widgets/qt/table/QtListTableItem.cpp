/*
 * Builds the cells of a list table. Each constructor wraps a label or a button, places it through
 * frame() and wires its callbacks back to the cell. A user's edit first changes the shown text or
 * state and then calls editDone(), so a listener that reads getValue() there gets the new value.
 * Title and text cells own a label whose parts are Qt widgets with a lifetime of their own, so
 * those parts are tested before use.
 */
#include "widgets/qt/table/QtListTableItem.h"

#include <algorithm>
#include <utility>

#include "ui/AssetManager.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/assets/QtThemeLookup.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"
#include "widgets/qt/widgets/QtWidgetAttributes.h"

namespace {

// Words other than "left" and "right" share the last code, just as frame() centres them.
int alignmentCode(const std::string& word) {
    if (word == "left") {
        return 0;
    }
    if (word == "right") {
        return 1;
    }
    return 4;
}

// Header and text cells show their label two units narrower than the cell: one unit of margin on either side.
std::unique_ptr<WidgetAttributes> labelAttributes(const std::string& alignment, int width, float height,
                                                  const std::string& font) {
    // A column 20 wide gives a label 18 wide.
    auto attributes = std::make_unique<WidgetAttributes>();
    attributes->width = static_cast<float>(width - 2);
    attributes->height = height;
    attributes->font = font;
    attributes->alignment = alignmentCode(alignment);
    return attributes;
}

// The editable label's parts are wired to this cell; they must not reach it once it has gone, even if Qt
// destroys them later.
void detach(QtEditableLabel* label) {
    if (label == nullptr) {
        return;
    }
    if (label->label) {
        label->label->clickCallback = nullptr;
    }
    if (label->lineEdit) {
        label->lineEdit->cancelCallback = nullptr;
        label->lineEdit->confirmCallback = nullptr;
    }
}

} // namespace

// The parent argument is ignored: a cell starts without a Qt parent and gets one when a row's
// layout takes it.
QtListTableItem::QtListTableItem(QWidget* /*parent*/, AssetManager& manager) : QWidget(nullptr), manager(&manager) {}

void QtListTableItem::editDone() {
    if (editCallback) {
        // A copy is called, so that a handler that assigns a new editCallback does not destroy the
        // function that is still running.
        const std::function<void()> report = editCallback;
        report();
    }
}

void QtListTableItem::frame(QtHBoxLayoutNM& layout, QWidget* inner, const std::string& alignment, int width) {
    // With mPx at 10, a width of 20 gives a cell 200 pixels wide and 30 high. The margins take 10
    // pixels on each side and leave 180 for the inner widget, which matches the width
    // labelAttributes() asks for.
    const int mPx = manager->getmPx();
    setFixedHeight(3 * mPx);
    if (width >= 0) {
        setFixedWidth(width * mPx);
    }
    layout.setContentsMargins(mPx, 0, mPx, 0);
    if (alignment == "left") {
        layout.addWidget(inner);
        layout.addStretch();
    } else if (alignment == "right") {
        layout.addStretch();
        layout.addWidget(inner);
    } else {
        layout.addStretch();
        layout.addWidget(inner);
        layout.addStretch();
    }
}

QtListTableTitleItem::QtListTableTitleItem(QWidget* parent, AssetManager& manager, const std::string& alignment,
                                           int width, bool leftBorder)
    : QtListTableItem(parent, manager) {
    layout = new QtHBoxLayoutNM(this);
    auto attributes = labelAttributes(alignment, width, 2.0f, "table_title");
    attributes->foregroundColor = "text";
    label = std::make_unique<QtEditableLabel>(manager, std::move(attributes));
    auto* container = static_cast<QWidget*>(label->getShowable());
    frame(*layout, container, alignment, width);

    // One pixel short of the row, for the line below.
    const int height = 3 * manager.getmPx() - 1;
    // With mPx at 10 this is 29 of the row's 30 pixels. Container, label and field all get it, so
    // that none of them needs the full height.
    container->setFixedHeight(height);
    label->label->setFixedHeight(height);
    label->lineEdit->setFixedHeight(height);

    // The name limits the style rule to this cell and keeps its borders off the child widgets. A
    // QWidget subclass draws such a rule only with the styled background attribute set.
    setObjectName("ListTableTitleItem");
    setAttribute(Qt::WA_StyledBackground, true);
    const std::string separator = themeColourText(manager, "separator");
    std::string sheet = "#ListTableTitleItem{border-bottom: 1px solid " + separator + ";";
    if (leftBorder) {
        sheet += "border-left: 1px solid " + separator + ";";
    }
    sheet += ";}";
    setStyleSheet(QString::fromStdString(sheet));
}

QtListTableTitleItem::~QtListTableTitleItem() {
    // The body runs before the members are destroyed, so the label can still be reached here.
    detach(label.get());
}

void QtListTableTitleItem::setValue(const std::string& value) {
    if (label->label) {
        label->label->setText(QString::fromStdString(value));
    }
}

std::string QtListTableTitleItem::getValue() {
    // Empty text can mean an empty title or a label that is already gone.
    return label->label ? label->label->text().toStdString() : std::string();
}

QtListTableTextItem::QtListTableTextItem(QWidget* parent, AssetManager& manager, const std::string& alignment,
                                         int width, bool editable, bool widening)
    : QtListTableItem(parent, manager), columnWidth(width), widening(widening) {
    layout = new QtHBoxLayoutNM(this);
    label = std::make_unique<QtEditableLabel>(manager, labelAttributes(alignment, width, 3.0f, "table_text"));
    frame(*layout, static_cast<QWidget*>(label->getShowable()), alignment, width);
    // A read-only cell gets no callbacks and so has no way into openEditor().
    if (editable) {
        label->label->clickCallback = [this] { openEditor(); };
        label->lineEdit->cancelCallback = [this] { closeEditor(); };
        label->lineEdit->confirmCallback = [this] { confirmEdit(); };
    }
}

QtListTableTextItem::~QtListTableTextItem() {
    detach(label.get());
}

void QtListTableTextItem::setValue(const std::string& value) {
    if (label->label) {
        label->label->setText(QString::fromStdString(value));
        // A new text has a new size hint, so a widening cell is measured again.
        fitText();
    }
}

std::string QtListTableTextItem::getValue() {
    return label->label ? label->label->text().toStdString() : std::string();
}

void QtListTableTextItem::setRemark(bool remark) {
    if (!label->label) {
        return;
    }
    // These attributes serve only to look up the font; nothing else in them is applied to the
    // label.
    auto attributes = std::make_unique<WidgetAttributes>();
    attributes->font = remark ? "table_remark" : "table_text";
    label->label->setFont(QtWidgetAttributes(manager, std::move(attributes)).font);
    // The same text may need another width in the other font.
    fitText();
}

void QtListTableTextItem::fitText() {
    if (!widening || columnWidth < 0 || !label->label || !label->container) {
        return;
    }
    // For a column of 20 and mPx at 10 the label gets at least 180 pixels. A text that needs 250
    // makes the label 250 and the cell 270. The column's width is the starting point each time,
    // not the last result, so a shorter text narrows the cell again.
    const int mPx = manager->getmPx();
    // The label is two units narrower than the cell, for the margins.
    const int labelWidth = std::max((columnWidth - 2) * mPx, label->label->sizeHint().width());
    // Label, field and container get the same width, so that swapping label and field leaves the
    // cell's size alone.
    label->label->setFixedWidth(labelWidth);
    if (label->lineEdit) {
        label->lineEdit->setFixedWidth(labelWidth);
    }
    label->container->setFixedWidth(labelWidth);
    setFixedWidth(labelWidth + 2 * mPx);
}

void QtListTableTextItem::openEditor() {
    if (!label->label || !label->lineEdit) {
        return;
    }
    // The field starts from the shown text each time, so typing dropped earlier does not come
    // back.
    label->lineEdit->setText(label->label->text());
    label->label->hide();
    label->lineEdit->show();
    label->lineEdit->setFocus(Qt::OtherFocusReason);
    label->lineEdit->selectAll();
}

void QtListTableTextItem::closeEditor() {
    if (label->lineEdit) {
        // A hidden field keeps the keyboard focus when nothing else in the window takes it: the user's next keys
        // would edit it unseen, and a Return would report that. Let go of the focus first.
        if (label->lineEdit->hasFocus()) {
            // If losing the focus runs cancelCallback, this method is entered a second time from
            // here. The field no longer has the focus then, so the inner call only hides the field
            // and shows the label, and the recursion ends.
            label->lineEdit->clearFocus();
        }
        label->lineEdit->hide();
    }
    if (label->label) {
        label->label->show();
    }
}

// The text goes to the label before closeEditor(), which gives up the focus and with it the edit.
// The report comes last, when the cell is closed and already holds the new value.
void QtListTableTextItem::confirmEdit() {
    if (label->label && label->lineEdit) {
        label->label->setText(label->lineEdit->text());
    }
    closeEditor();
    editDone();
}

QtListTableSwitchItem::QtListTableSwitchItem(QWidget* parent, AssetManager& manager, const std::string& alignment,
                                             int width)
    : QtListTableItem(parent, manager) {
    layout = new QtHBoxLayoutNM(this);
    auto attributes = std::make_unique<WidgetAttributes>();
    attributes->backgroundColor = "transparent";
    attributes->alignment = alignmentCode(alignment);
    button = std::make_unique<QtIconButtonWidget>("", std::move(attributes), &manager);
    // Matches the initial value of on, so the icon is right even before a setValue().
    button->setIcon("switch_off");
    frame(*layout, static_cast<QWidget*>(button->getShowable()), alignment, width);
    button->SetLeftPressCallback([this] {
        switchTo(!on);
        editDone();
    });
}

QtListTableSwitchItem::~QtListTableSwitchItem() = default;

void QtListTableSwitchItem::setValue(const std::string& value) {
    // The spelling is not kept: "true" set here is read back as "1".
    switchTo(value == "true" || value == "1");
}

std::string QtListTableSwitchItem::getValue() {
    return on ? "1" : "0";
}

// Both setValue() and the press come through here, which keeps the state and the icon in step.
void QtListTableSwitchItem::switchTo(bool value) {
    on = value;
    button->setIcon(on ? "switch_on" : "switch_off");
}
