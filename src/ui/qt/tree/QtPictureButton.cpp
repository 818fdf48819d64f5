/*
 * Draws a theme icon on a label and turns the mouse events of that label into the button's
 * callbacks. The constructor dresses the label from the attributes and installs an event filter,
 * whose hooks all lead to handle(), where the enabled state decides whether a callback runs. The
 * label may be destroyed by its Qt parent before the button, so the methods that use it later
 * check the guarded pointer first.
 */
#include "ui/qt/tree/QtPictureButton.h"

#include <ostream>
#include <string>
#include <utility>

#include "core/Logger.h"
#include "ui/AssetManager.h"
#include "ui/qt/assets/QtIconAsset.h"

QtPictureButton::QtPictureButton(const std::string& icon, std::unique_ptr<WidgetAttributes> attributes,
                                 const AssetManager* manager)
    : attributes(std::make_unique<QtWidgetAttributes>(manager, std::move(attributes))), manager(manager) {
    // The parameter of the same name has been moved from by now, so the member must be named
    // through this.
    const QtWidgetAttributes& look = *this->attributes;

    picture = new QLabel(nullptr);
    picture->setFont(look.font);
    picture->setAlignment(Qt::AlignCenter);
    picture->setCursor(Qt::ArrowCursor);
    // Needs the label to exist already: without one, setIcon only remembers the name.
    setIcon(icon);
    // A negative size leaves the label to its natural one, while 0 is fixed as 0. Fractions are
    // cut: 17.5 becomes 17.
    if (look.height >= 0) {
        picture->setFixedHeight(static_cast<int>(look.height));
    }
    if (look.width >= 0) {
        picture->setFixedWidth(static_cast<int>(look.width));
    }

    filter = std::make_unique<QtMouseEventsFilter>(picture);
    // The hooks read the button's callbacks when the event comes, so an owner may assign or
    // replace them after construction.
    filter->leftPressCallback = [this] { handle(leftPressCallback, "Left button pressed."); };
    filter->rightPressCallback = [this] { handle(rightPressCallback, "Right button pressed."); };
    filter->leftReleaseCallback = [this] { handle(leftReleaseCallback, "Left button released."); };
    filter->rightReleaseCallback = [this] { handle(rightReleaseCallback, "Right button released."); };
    filter->mouseMoveCallback = [this] { handle(mouseMoveCallback, "Mouse moved."); };

    const std::string radius = std::to_string(manager->getmPx() * 0.5);
    picture->setStyleSheet(QString::fromStdString(
        "background:" + look.backgroundColor + "; color:" + look.foregroundColor + "; border-radius:" + radius + "px;" +
        " padding-right: " + std::to_string(look.paddingRight) + "px;" + " padding-left: " +
        std::to_string(look.paddingLeft) + "px;" + " padding-top: " + std::to_string(look.paddingTop) + "px;" +
        " padding-bottom: " + std::to_string(look.paddingBottom) + "px;"));
    enabled = true;
    // Comes after the style sheet, so that the paddings count in the size.
    picture->adjustSize();
}

QtPictureButton::~QtPictureButton() {
    // The filter dies with this object and takes itself off the label, so no later event reaches the button.
    if (picture && picture->parent() == nullptr) {
        delete picture.data();
    }
}

void* QtPictureButton::getShowable() {
    return static_cast<QWidget*>(picture.data());
}

void QtPictureButton::setIcon(const std::string& name) {
    iconName = name;
    if (!picture) {
        return;
    }
    // The cast gives null both for a missing icon and for one of another class; the label is then
    // cleared with an empty pixmap.
    const auto* icon = dynamic_cast<const QtIconAsset*>(manager->getIcon(name));
    picture->setPixmap(icon != nullptr ? *icon->getPixmap() : QPixmap());
}

void QtPictureButton::handle(const Callback& callback, const char* logLine) {
    // Logged first, and the callback run from a copy, so that nothing of the button is touched once the callback
    // has run: a press may close the tile or row that owns the button.
    ostrel::log << ostrel::DEBUG << logLine << std::endl;
    if (enabled && callback) {
        const Callback run = callback;
        run();
    }
}
