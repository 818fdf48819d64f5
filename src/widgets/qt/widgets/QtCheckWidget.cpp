/*
 * Builds an on/off switch around an icon button whose left press lands in toggle(). Both toggle()
 * and set() change isOn and the icon together, but toggle() then goes on to run changeCallback, by
 * which time isOn already holds the new value.
 */
#include "widgets/qt/widgets/QtCheckWidget.h"

#include <utility>

#include "widgets/qt/layout/QtHBoxLayoutNM.h"

QtCheckWidget::QtCheckWidget(std::unique_ptr<WidgetAttributes> attributes, const AssetManager* manager)
    : attributes(std::make_unique<QtWidgetAttributes>(manager, std::move(attributes))), manager(manager) {
    container = new QWidget(nullptr);
    layout = new QtHBoxLayoutNM(container);
    changeCallback = nullptr;
    isOn = false;
    switchButton = std::make_unique<QtIconButtonWidget>("switch_off", std::make_unique<WidgetAttributes>(), manager);
    layout->addWidget(static_cast<QWidget*>(switchButton->getShowable()));
    switchButton->SetLeftPressCallback([this] { toggle(); });
}

void* QtCheckWidget::getShowable() {
    return static_cast<QWidget*>(container.data());
}

void QtCheckWidget::set(bool on) {
    isOn = on;
    switchButton->setIcon(on ? "switch_on" : "switch_off");
}

void QtCheckWidget::toggle() {
    isOn = !isOn;
    switchButton->setIcon(isOn ? "switch_on" : "switch_off");
    if (changeCallback) {
        // From a copy: the owner may drop the switch from inside its callback.
        const std::function<void()> run = changeCallback;
        // Nothing after this call touches a member, since the switch may be gone by then.
        run();
    }
}
