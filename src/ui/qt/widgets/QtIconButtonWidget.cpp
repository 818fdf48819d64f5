/*
 * Draws a theme icon on a plain label and passes the label's mouse events on to the button's
 * callbacks. The constructor sets up the look first, then the event filter, whose hooks all go
 * through handle(). There a callback runs only while the button is enabled, but the event is
 * logged in either case. Changing the icon later goes through setIcon, which asks the theme again
 * by name.
 */
#include "ui/qt/widgets/QtIconButtonWidget.h"

#include <ostream>
#include <utility>

#include "core/Logger.h"
#include "ui/AssetManager.h"
#include "ui/qt/assets/QtIconAsset.h"
#include "ui/qt/assets/QtThemeLookup.h"
#include "ui/qt/widgets/QtPlainLabel.h"

QtIconButtonWidget::QtIconButtonWidget(const std::string& iconName, std::unique_ptr<WidgetAttributes> attributes,
                                       const AssetManager* manager)
    : attributes(std::make_unique<QtWidgetAttributes>(manager, std::move(attributes))), manager(manager) {
    // Read through the member, since the constructor's parameter of the same name has been moved
    // from.
    const QtWidgetAttributes& look = *this->attributes;

    label = new QtPlainLabel(nullptr);
    label->setFont(look.font);
    // An icon sits in the middle whatever the attributes ask for.
    label->setAlignment(Qt::AlignCenter);
    label->setCursor(Qt::ArrowCursor);
    // Must follow the creation of the label, as setIcon stores the name but draws nothing while
    // there is no label.
    setIcon(iconName);

    // Unlike the text button, a size of 0 is fixed too.
    if (look.height >= 0) {
        label->setFixedHeight(static_cast<int>(look.height));
    }
    if (look.width >= 0) {
        label->setFixedWidth(static_cast<int>(look.width));
    }

    filter = std::make_unique<QtMouseEventsFilter>(label);
    // The callbacks are passed by reference and looked at when the event arrives, so those
    // assigned after construction take effect.
    filter->leftPressCallback = [this] { handle(leftPressCallback, "Left button pressed."); };
    filter->rightPressCallback = [this] { handle(rightPressCallback, "Right button pressed."); };
    filter->leftReleaseCallback = [this] { handle(leftReleaseCallback, "Left button released."); };
    filter->rightReleaseCallback = [this] { handle(rightReleaseCallback, "Right button released."); };
    filter->mouseMoveCallback = [this] { handle(mouseMoveCallback, "Mouse moved."); };

    label->setStyleSheet(QString::fromStdString(
        "background:" + look.backgroundColor + "; color:" + look.foregroundColor + "; border-radius:" +
        styleNumber(manager->getmPx() * 0.5) + "px;" + " padding-right: " + styleNumber(look.paddingRight) + "px;" +
        " padding-left: " + styleNumber(look.paddingLeft) + "px;" + " padding-top: " + styleNumber(look.paddingTop) +
        "px;" + " padding-bottom: " + styleNumber(look.paddingBottom) + "px;"));

    enabled = true;
    // Done last, so that the size takes in the icon and the paddings of the style sheet.
    label->adjustSize();
}

QtIconButtonWidget::~QtIconButtonWidget() = default;

void* QtIconButtonWidget::getShowable() {
    return static_cast<QWidget*>(label.data());
}

void QtIconButtonWidget::setIcon(const std::string& name) {
    // Remembered even when the label has gone or the theme has no such icon, so getIcon returns
    // the name asked for.
    iconName = name;
    if (!label) {
        return;
    }
    // An icon that is missing or not of the Qt class ends as null here, and an empty pixmap
    // replaces the old picture.
    const auto* icon = dynamic_cast<const QtIconAsset*>(manager->getIcon(name));
    label->setPixmap(icon != nullptr ? *icon->getPixmap() : QPixmap());
}

std::string QtIconButtonWidget::getIcon() {
    return iconName;
}

void QtIconButtonWidget::handle(const Callback& callback, const char* logLine) {
    if (enabled && callback) {
        // From a copy, touching nothing of the button afterwards: a press may tear down what owns the button.
        const Callback run = callback;
        run();
    }
    // Uses only the global log and the text passed in, a string literal at each call, so this line
    // does not depend on the button still existing.
    ostrel::log << ostrel::DEBUG << logLine << std::endl;
}
