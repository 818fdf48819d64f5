#include "tabs/qt/circuit/QtToolBarItem.h"

#include <QWidget>

#include <utility>

#include "ui/widgets/WidgetAttributes.h"

QtToolBarItem::QtToolBarItem(AssetManager& assets, std::string offIcon, std::string onIcon)
    : assets(&assets), offIcon(std::move(offIcon)), onIcon(std::move(onIcon)) {
    button = std::make_unique<QtIconButtonWidget>(this->offIcon, std::make_unique<WidgetAttributes>(), &assets);
    button->SetLeftPressCallback([this] { press(); });
}

QtToolBarItem::~QtToolBarItem() {
    auto* widget = static_cast<QWidget*>(button->getShowable());
    button.reset();
    if (widget != nullptr && widget->parent() == nullptr) {
        delete widget;
    }
}

void* QtToolBarItem::getShowable() {
    return button->getShowable();
}

void QtToolBarItem::setActive(bool on) {
    active = on;
    button->setIcon(on ? onIcon : offIcon);
}

void QtToolBarItem::press() {
    // State and icon change before the hook, so that a hook which leads back to setActive has the last word. The
    // hook runs from a copy and nothing of the item is touched afterwards: a hook may tear down the item's owner.
    active = !active;
    button->setIcon(active ? onIcon : offIcon);
    const std::function<void()> hook = active ? onActivate : onDeactivate;
    if (hook) {
        hook();
    }
}
