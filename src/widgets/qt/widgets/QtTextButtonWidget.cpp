/*
 * Builds a button face out of a label and routes its mouse events to the owner's callbacks. The
 * constructor resolves the attributes, puts the label and an empty second label into the frame,
 * and hangs a mouse filter on the first. An event runs from the filter through a lambda into
 * handle, which checks the enabled flag and the callback. Every recolouring, enable and disable
 * included, ends in buttonStyleQt, which replaces the label's whole style sheet. The labels and
 * the frame are held by QPointer, since their Qt parent may destroy them first.
 */
#include "widgets/qt/widgets/QtTextButtonWidget.h"

#include <ostream>
#include <utility>

#include "core/Logger.h"
#include "ui/AssetManager.h"
#include "widgets/qt/assets/QtThemeLookup.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/widgets/QtPlainLabel.h"
#include "widgets/qt/widgets/QtWrappingLabel.h"

namespace {

// A null from getColor becomes an empty text, so callers can concatenate the result without a
// check.
QString colourText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? QString::fromStdString(colour->getRawStr()) : QString();
}

} // namespace

QtTextButtonWidget::QtTextButtonWidget(const std::string& text, std::unique_ptr<WidgetAttributes> attributes,
                                       const AssetManager* manager, bool wrapping)
    : attributes(std::make_unique<QtWidgetAttributes>(manager, std::move(attributes))), manager(manager) {
    enabled = true;
    const QtWidgetAttributes& look = *this->attributes;

    frame = new QFrame(nullptr);
    auto* layout = new QtHBoxLayoutNM(frame);
    layout->setContentsMargins(static_cast<int>(look.paddingLeft), static_cast<int>(look.paddingTop),
                               static_cast<int>(look.paddingRight), static_cast<int>(look.paddingBottom));
    layout->setSpacing(0);
    frame->setStyleSheet(QString::fromStdString("background:" + look.backgroundColor + "; border: 0px;"));
    frame->setCursor(Qt::ArrowCursor);

    label = wrapping ? new QtWrappingLabel(nullptr) : new QtPlainLabel(nullptr);
    // Zero or less leaves the size to the label and its layout. A positive size is truncated to
    // whole pixels: 37.5 becomes 37.
    if (look.width > 0) {
        label->setFixedWidth(static_cast<int>(look.width));
    }
    if (look.height > 0) {
        label->setFixedHeight(static_cast<int>(look.height));
    }
    label->setFont(look.font);
    label->setAlignment(Qt::Alignment(look.alignment));
    label->setText(QString::fromStdString(text));

    // Moves stay unhandled, so they are not consumed.
    filter = std::make_unique<QtMouseEventsFilter>(label);
    // The lambdas read the callback members when the event arrives, so the owner may assign or
    // replace a callback after construction. They hold a bare this, which is why the filter must
    // not outlive the button.
    filter->leftPressCallback = [this] { handle(leftPressCallback, "Left button pressed."); };
    filter->rightPressCallback = [this] { handle(rightPressCallback, "Right button pressed."); };
    filter->leftReleaseCallback = [this] { handle(leftReleaseCallback, "Left button released."); };
    filter->rightReleaseCallback = [this] { handle(rightReleaseCallback, "Right button released."); };

    enable();
    // The layout sits on the frame, so adding the label also makes the frame its parent; from then
    // on the frame destroys it.
    layout->addWidget(label);

    errorLabel = new QtPlainLabel(frame);
    errorLabel->setFont(look.errorFont);
    errorLabel->setText(QString());
    errorLabel->setStyleSheet(
        QString::fromStdString("background:" + look.backgroundColor + "; color:" + look.errorColor + ";"));
    layout->addWidget(errorLabel);

    frame->adjustSize();
    buttonStyleQt(QString::fromStdString(look.fieldColor), QString::fromStdString(look.foregroundColor));
}

QtTextButtonWidget::~QtTextButtonWidget() = default;

void* QtTextButtonWidget::getShowable() {
    return static_cast<QWidget*>(frame.data());
}

void QtTextButtonWidget::setText(const std::string& text) {
    if (label) {
        label->setText(QString::fromStdString(text));
    }
}

void QtTextButtonWidget::enable() {
    buttonStyleQt(QString::fromStdString(attributes->fieldColor), QString::fromStdString(attributes->foregroundColor));
    enabled = true;
}

void QtTextButtonWidget::disable() {
    buttonStyle("button_disabled", "button_text_disabled");
    enabled = false;
}

void QtTextButtonWidget::buttonStyle(const std::string& backgroundColourName, const std::string& textColourName) {
    buttonStyleQt(colourText(*manager, backgroundColourName), colourText(*manager, textColourName));
}

void QtTextButtonWidget::buttonStyleQt(const QString& background, const QString& textColour) {
    // The label is null once its Qt parent has destroyed it; enabling, disabling or recolouring
    // then does no styling.
    if (!label) {
        return;
    }
    const int mPx = manager->getmPx();
    // Without a fixed width the face gets one unit of air on either side of the text.
    const QString padding = attributes->width < 0
                                ? QString("  padding-left: %1px;  padding-right: %2px;").arg(mPx).arg(mPx)
                                : QString("  padding-left: 0px;  padding-right: 0px;");
    // The sheet is written whole each time, because setStyleSheet replaces the previous one:
    // colours, radius and padding must all be in it. The radius is half a unit, kept fractional:
    // an mPx of 5 gives 2.5px.
    label->setStyleSheet("background:" + background + "; color:" + textColour +
                         "; border-radius :" + QString::fromStdString(styleNumber(mPx * 0.5)) + "px;" + padding);
}

// Calling an empty std::function would throw, hence the second test. The log line is written even
// when the button is disabled or has no callback; it uses only the parameter, which points to a
// string literal and so outlives the button.
void QtTextButtonWidget::handle(const Callback& callback, const char* logLine) {
    if (enabled && callback) {
        // From a copy, touching nothing of the button afterwards: a press may close the window that owns it.
        const Callback run = callback;
        run();
    }
    ostrel::log << ostrel::DEBUG << logLine << std::endl;
}
