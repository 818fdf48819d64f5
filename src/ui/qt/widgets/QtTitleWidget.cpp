/*
 * Shows a title on a styled label inside a frame, with a second label for errors to its right. The
 * constructor takes sizes, fonts, colours and paddings from the attributes, and setText replaces
 * the title later. The paddings become margins of the frame's layout, so they lie outside the
 * title's own background.
 */
#include "ui/qt/widgets/QtTitleWidget.h"

#include <utility>

#include "ui/AssetManager.h"
#include "ui/qt/assets/QtThemeLookup.h"
#include "ui/qt/layout/QtHBoxLayoutNM.h"
#include "ui/qt/widgets/QtPlainLabel.h"

QtTitleWidget::QtTitleWidget(const std::string& text, std::unique_ptr<WidgetAttributes> attributes,
                             const AssetManager* manager)
    : attributes(std::make_unique<QtWidgetAttributes>(manager, std::move(attributes))), manager(manager) {
    // The member is meant: the parameter of the same name was emptied by the move above.
    const QtWidgetAttributes& look = *this->attributes;

    frame = new QFrame(nullptr);
    auto* layout = new QtHBoxLayoutNM(frame);
    layout->setContentsMargins(static_cast<int>(look.paddingLeft), static_cast<int>(look.paddingTop),
                               static_cast<int>(look.paddingRight), static_cast<int>(look.paddingBottom));
    layout->setSpacing(0);
    frame->setStyleSheet(QString::fromStdString("background:" + look.backgroundColor + "; border: 0px;"));
    frame->setCursor(Qt::ArrowCursor);

    label = new QtPlainLabel(nullptr);
    // A width of 0 or less means not fixed, so the label follows its text. The height is treated
    // alike.
    if (look.width > 0) {
        label->setFixedWidth(static_cast<int>(look.width));
    }
    if (look.height > 0) {
        label->setFixedHeight(static_cast<int>(look.height));
    }
    label->setFont(look.font);
    label->setAlignment(Qt::Alignment(look.alignment));
    label->setText(QString::fromStdString(text));
    // Overrides the background that the frame's sheet passes down to its children. The corner
    // radius is half of mPx.
    label->setStyleSheet(QString::fromStdString("background:" + look.fieldColor + "; color:" + look.foregroundColor +
                                                "; border-radius:" + styleNumber(manager->getmPx() * 0.5) + "px;"));
    // Gives the label, made without a parent, to the frame, which deletes it from then on.
    layout->addWidget(label);

    errorLabel = new QtPlainLabel(frame);
    errorLabel->setFont(look.errorFont);
    errorLabel->setText(QString());
    errorLabel->setStyleSheet(
        QString::fromStdString("background:" + look.backgroundColor + "; color:" + look.errorColor + ";"));
    layout->addWidget(errorLabel);
}

void* QtTitleWidget::getShowable() {
    return static_cast<QWidget*>(frame.data());
}

void QtTitleWidget::setText(const std::string& text) {
    // Null once Qt has destroyed the label with its frame; the new text is then dropped.
    if (label) {
        label->setText(QString::fromStdString(text));
    }
}
