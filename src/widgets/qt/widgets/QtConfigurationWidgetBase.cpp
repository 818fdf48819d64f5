/*
 * Assembles a form row from nested layouts: a horizontal one holds the title, the hosted widget,
 * the button and the status icon, and a vertical one puts the message line beneath it. The
 * constructor builds the parts, adds them in display order and ends by hiding the optional ones;
 * the later calls forward to a single part. The row's Qt parent may destroy the widgets while this
 * object lives on, so methods that touch a label directly check its pointer first.
 */
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"

#include <utility>

#include "ui/AssetManager.h"
#include "widgets/qt/assets/QtFontAsset.h"
#include "widgets/qt/assets/QtThemeLookup.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/widgets/QtPlainLabel.h"
#include "widgets/qt/widgets/QtWrappingLabel.h"

namespace {

// A null colour gives an empty string, which messageStyle then writes out as a blank colour value.
std::string rawColour(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

QString messageStyle(const std::string& colour) {
    return QString::fromStdString("background:transparent; color: " + colour + ";");
}

// The pointers passed in turn null once Qt has destroyed the widget; there is then nothing to show
// or hide.
void setShown(QWidget* widget, bool shown) {
    if (widget != nullptr) {
        widget->setVisible(shown);
    }
}

} // namespace

std::unique_ptr<WidgetAttributes> QtConfigurationWidgetBase::rowLook() {
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "text";
    look->font = "normal";
    look->width = 25.0f;
    look->height = 4.0f;
    look->paddingTop = 2.0f;
    look->paddingBottom = 2.0f;
    return look;
}

QtConfigurationWidgetBase::QtConfigurationWidgetBase(const std::string& title,
                                                     std::unique_ptr<WidgetAttributes> attributes,
                                                     AssetManager* manager, QPointer<QWidget> hosted)
    : buttonHeight(4.0), manager(manager), hosted(std::move(hosted)) {
    row = new QWidget(nullptr);
    titleLabel = new QtPlainLabel(QString::fromStdString(title), nullptr);
    messageLabel = new QtWrappingLabel(row);

    // The status icon wears the row's own colours.
    const WidgetAttributes given = *attributes;
    // The given attributes are moved away here, so the copy above has to come first. They must not
    // be null, as that copy dereferences them. The parameter hides the member of the same name,
    // hence this->.
    this->attributes = std::make_unique<QtWidgetAttributes>(manager, std::move(attributes));
    const QtWidgetAttributes& look = *this->attributes;

    auto* outer = new QtVBoxLayoutNM(row);
    outer->setContentsMargins(static_cast<int>(look.paddingLeft), static_cast<int>(look.paddingTop),
                              static_cast<int>(look.paddingRight), static_cast<int>(look.paddingBottom));
    // Made without a parent; outer takes it over in addLayout below, which also brings the widgets
    // added in between under row.
    auto* inner = new QtHBoxLayoutNM(nullptr);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);

    titleLabel->setStyleSheet(QString::fromStdString(
        "background:" + look.fieldColor + "; color:" + look.foregroundColor + "; border-radius:" +
        styleNumber(manager->getmPx() * 0.5) + "px;" + "padding-right:" + styleNumber(look.paddingRight) + ";" +
        "padding-left:" + styleNumber(look.paddingLeft) + ";"));
    // A missing font, or one of another type, makes the cast null, and the label keeps its default
    // font.
    if (const auto* font = dynamic_cast<const QtFontAsset*>(manager->getFont("title_small"))) {
        titleLabel->setFont(font->getQFont());
    }
    // The title column does not grow with its text, so rows given the same width line up their
    // value widgets.
    titleLabel->setFixedWidth(static_cast<int>(look.width));
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto buttonLook = std::make_unique<WidgetAttributes>();
    buttonLook->foregroundColor = "button_text";
    buttonLook->fieldColor = "button";
    buttonLook->backgroundColor = "transparent";
    buttonLook->errorColor = "error";
    buttonLook->font = "button";
    buttonLook->errorFont = "error";
    buttonLook->width = -1.0f;
    buttonLook->height = static_cast<float>(buttonHeight);
    buttonLook->paddingTop = 0.0f;
    buttonLook->paddingLeft = 2.0f;
    buttonLook->paddingBottom = 0.0f;
    buttonLook->paddingRight = 2.0f;
    buttonLook->alignment = 4;
    // The text is a placeholder that stays until setButtonText is called, so that call belongs
    // before showButton.
    button = std::make_unique<QtTextButtonWidget>("I'm a button", std::move(buttonLook), manager);

    auto statusLook = std::make_unique<WidgetAttributes>();
    statusLook->foregroundColor = given.foregroundColor;
    statusLook->fieldColor = given.fieldColor;
    statusLook->backgroundColor = given.backgroundColor;
    statusIcon = std::make_unique<QtIconButtonWidget>("warning", std::move(statusLook), manager);

    messageLabel->setStyleSheet(messageStyle(rawColour(*manager, "error")));

    inner->addWidget(titleLabel);
    // The parameter was moved from in the initialiser list, so the member is read here. When it is
    // null, the button follows the title directly.
    if (this->hosted) {
        inner->addWidget(this->hosted);
    }
    inner->addWidget(static_cast<QWidget*>(button->getShowable()));
    inner->addWidget(static_cast<QWidget*>(statusIcon->getShowable()));
    // Takes up the spare width, so that the parts stay packed to the left.
    inner->addStretch();
    outer->addLayout(inner);
    outer->addWidget(messageLabel);

    // Hidden explicitly, so that showing the row later does not bring these parts up with it; each
    // waits for its own show call.
    hideButton();
    hideMessage();
    hideStatus();
}

QtConfigurationWidgetBase::~QtConfigurationWidgetBase() {
    // The row is left to its Qt parent and may live on. The two button objects go first, while the
    // rest of this object is still whole.
    statusIcon.reset();
    button.reset();
}

void* QtConfigurationWidgetBase::getShowable() {
    // Cast to QWidget* first, because users of the void* cast it back to exactly that type.
    return static_cast<QWidget*>(row.data());
}

void QtConfigurationWidgetBase::bindButtonClick(const std::function<void()>& callback) {
    button->SetLeftPressCallback(callback);
}

void QtConfigurationWidgetBase::setButtonText(const std::string& text) {
    button->setText(text);
}

void QtConfigurationWidgetBase::hideButton() {
    setShown(static_cast<QWidget*>(button->getShowable()), false);
}

void QtConfigurationWidgetBase::showButton() {
    setShown(static_cast<QWidget*>(button->getShowable()), true);
}

void QtConfigurationWidgetBase::enableButton() {
    button->enable();
}

void QtConfigurationWidgetBase::disableButton() {
    button->disable();
}

void QtConfigurationWidgetBase::setMessage(const std::string& message) {
    if (messageLabel) {
        messageLabel->setText(QString::fromStdString(message));
    }
}

void QtConfigurationWidgetBase::hideMessage() {
    setShown(messageLabel, false);
}

void QtConfigurationWidgetBase::showMessage() {
    setShown(messageLabel, true);
}

void QtConfigurationWidgetBase::setStatusIcon(const std::string& icon) {
    statusIcon->setIcon(icon);
}

void QtConfigurationWidgetBase::hideStatus() {
    setShown(static_cast<QWidget*>(statusIcon->getShowable()), false);
}

void QtConfigurationWidgetBase::showStatus() {
    setShown(static_cast<QWidget*>(statusIcon->getShowable()), true);
}

void QtConfigurationWidgetBase::setMessageColor(const std::string& colourName) {
    // Replaces the label's whole style, which is why messageStyle writes the transparent
    // background again along with the colour.
    if (messageLabel) {
        messageLabel->setStyleSheet(messageStyle(rawColour(*manager, colourName)));
    }
}
