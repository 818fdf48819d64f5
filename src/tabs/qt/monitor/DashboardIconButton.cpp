/*
 * Makes a button out of a plain label: an event filter on the label catches the mouse events, and
 * run passes each on to the matching callback of this object. The callbacks are read when the
 * event arrives, so they may be set or replaced after construction. The label starts without a
 * parent and is held by a guarded pointer, because the Qt parent it gets later may destroy it
 * before this object goes.
 */
#include "tabs/qt/monitor/DashboardIconButton.h"

#include <utility>

#include "ui/AssetManager.h"
#include "ui/qt/assets/QtIconAsset.h"

DashboardIconButton::DashboardIconButton(const std::string& iconName, std::unique_ptr<WidgetAttributes> attributes,
                                         const AssetManager* manager)
    : manager(manager), attributes(std::make_unique<QtWidgetAttributes>(manager, std::move(attributes))) {
    iconLabel = new QLabel(nullptr);
    iconLabel->setAlignment(Qt::AlignCenter);
    // The parameter of the same name has been moved from and hides the member, hence
    // this->attributes here and below.
    iconLabel->setStyleSheet(QString::fromStdString("background-color: " + this->attributes->backgroundColor + ";"));
    const int w = static_cast<int>(this->attributes->width);
    const int h = static_cast<int>(this->attributes->height);
    // The cast cuts off the fraction, so 0.6 counts as 0; a side of 0 or less is not fixed and
    // stays with the label's own sizing.
    if (w > 0) {
        iconLabel->setFixedWidth(w);
    }
    if (h > 0) {
        iconLabel->setFixedHeight(h);
    }
    setIcon(iconName);

    // Every mouse event is taken here, with or without a callback, so that nothing reaches the widget below.
    filter = std::make_unique<QtMouseEventsFilter>(iconLabel.data());
    filter->leftPressCallback = [this] { run(leftPressCallback); };
    filter->rightPressCallback = [this] { run(rightPressCallback); };
    filter->leftReleaseCallback = [this] { run(leftReleaseCallback); };
    filter->rightReleaseCallback = [this] { run(rightReleaseCallback); };
    filter->mouseMoveCallback = [this] { run(mouseMoveCallback); };
}

DashboardIconButton::~DashboardIconButton() {
    if (iconLabel) {
        iconLabel->removeEventFilter(filter.get());
    }
}

void* DashboardIconButton::getShowable() {
    return static_cast<QWidget*>(iconLabel.data());
}

void DashboardIconButton::setIcon(const std::string& name) {
    iconName = name;
    if (!iconLabel) {
        return;
    }
    // An empty name, or an icon that is null or no QtIconAsset, clears the picture, while getIcon
    // still returns the name that was asked for.
    const auto* icon = name.empty() ? nullptr : dynamic_cast<const QtIconAsset*>(manager->getIcon(name));
    if (icon == nullptr) {
        iconLabel->setPixmap(QPixmap());
        return;
    }
    iconLabel->setPixmap(*icon->getPixmap());
}

void DashboardIconButton::run(const Callback& callback) const {
    if (enabled && callback) {
        // A copy: the callback may replace itself.
        const Callback call = callback;
        call();
    }
}
