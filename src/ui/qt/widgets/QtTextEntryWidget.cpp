/*
 * Puts a one-line text field and a message label side by side in a frame that keeps to the size of
 * its content. The constructor takes fonts, sizes and first colours from the attributes. Each call
 * of enable() or disable() then records the state, passes it to the field and restyles it through
 * updateLineStyle. The later methods check the field before using it, because Qt may have
 * destroyed it along with its parent.
 */
#include "ui/qt/widgets/QtTextEntryWidget.h"

#include <QSizePolicy>

#include <cstring>
#include <utility>

#include "ui/AssetManager.h"
#include "ui/qt/layout/QtHBoxLayoutNM.h"
#include "ui/qt/widgets/QtPlainLabel.h"

namespace {

// Returns an empty string for a colour the theme does not have.
std::string rawColour(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

QString lineStyle(const std::string& background, const std::string& text, int mPx, const std::string& line) {
    // All four values go into one arg call, so a "%1" inside a value is not replaced in turn. The
    // radius is half of mPx: 7 gives "3.5" and 8 gives "4".
    return QString("background: %1; color: %2; border-radius: %3px; border: 1px solid %4;")
        .arg(QString::fromStdString(background), QString::fromStdString(text), QString::number(mPx * 0.5, 'g', 6),
             QString::fromStdString(line));
}

} // namespace

QtTextEntryWidget::QtTextEntryWidget(const std::string& text, std::unique_ptr<WidgetAttributes> attributes,
                                     const AssetManager* manager)
    : attributes(std::make_unique<QtWidgetAttributes>(manager, std::move(attributes))), manager(manager) {
    enabled = true;
    const QtWidgetAttributes& look = *this->attributes;
    const std::string line = rawColour(*manager, "highlight_background");

    frame = new QFrame(nullptr);
    auto* layout = new QtHBoxLayoutNM(frame);
    layout->setContentsMargins(static_cast<int>(look.paddingLeft), static_cast<int>(look.paddingTop),
                               static_cast<int>(look.paddingRight), static_cast<int>(look.paddingBottom));
    layout->setSpacing(0);
    // A sheet without a selector also reaches the child widgets, so the field's own sheet has to
    // set its border again.
    frame->setStyleSheet(QString::fromStdString("background:" + look.backgroundColor + "; border: 0px;"));
    frame->setCursor(Qt::ArrowCursor);

    lineEdit = new QtLineEdit(nullptr);
    // Only a positive width is fixed; 0 or less leaves the field to its natural width. The height
    // below follows the same rule.
    if (look.width > 0) {
        lineEdit->setFixedWidth(static_cast<int>(look.width));
    }
    if (look.height > 0) {
        lineEdit->setFixedHeight(static_cast<int>(look.height));
    }
    lineEdit->setFont(look.font);
    lineEdit->setAlignment(Qt::Alignment(look.alignment));
    lineEdit->setText(QString::fromStdString(text));
    lineEdit->setStyleSheet(lineStyle(look.fieldColor, look.foregroundColor, manager->getmPx(), line));
    // The layout belongs to the frame, so adding the field makes the frame its parent and owner.
    layout->addWidget(lineEdit);

    messageLabel = new QtPlainLabel(frame);
    messageLabel->setFont(look.errorFont);
    messageLabel->setText(QString());
    messageLabel->setStyleSheet(
        QString::fromStdString("background:" + look.backgroundColor + "; color:" + look.errorColor + ";"));
    layout->addWidget(messageLabel);

    frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Ties the frame to the layout's size hint: it grows when the message label gets a text and
    // shrinks when that is emptied. Callers therefore cannot resize the frame themselves.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void* QtTextEntryWidget::getShowable() {
    return static_cast<QWidget*>(frame.data());
}

void QtTextEntryWidget::setText(const std::string& text) {
    if (lineEdit) {
        // Up to the first NUL, as a C string would be read.
        lineEdit->setText(QString::fromUtf8(text.c_str(), static_cast<qsizetype>(std::strlen(text.c_str()))));
    }
}

std::string QtTextEntryWidget::getText() {
    // Empty also when the field has been destroyed, so a caller cannot tell that from an empty
    // entry.
    return lineEdit ? lineEdit->text().toStdString() : std::string();
}

void QtTextEntryWidget::enable() {
    // Set before updateLineStyle, which picks the colours by this flag. It changes even when the
    // field has gone.
    enabled = true;
    if (lineEdit) {
        lineEdit->setEnabled(true);
    }
    updateLineStyle();
}

void QtTextEntryWidget::disable() {
    enabled = false;
    if (lineEdit) {
        lineEdit->setEnabled(false);
    }
    updateLineStyle();
}

void QtTextEntryWidget::updateLineStyle() {
    if (!lineEdit) {
        return;
    }
    // From the first enable() or disable() on, these theme colours replace the field and text
    // colours that the attributes gave.
    lineEdit->setStyleSheet(lineStyle(rawColour(*manager, enabled ? "background" : "bar_background"),
                                      rawColour(*manager, "text"), manager->getmPx(),
                                      rawColour(*manager, enabled ? "highlight_background" : "button_disabled")));
}
