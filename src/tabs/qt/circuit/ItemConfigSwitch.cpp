/*
 * Shows a boolean parameter as a switch whose icon is its only state. The parameter is read once,
 * in the constructor; afterwards getValue, setValue and flip work on the button's icon name alone.
 */
#include "tabs/qt/circuit/ItemConfigSwitch.h"

#include <utility>

#include "tabs/circuit/ItemConfigLooks.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

namespace {

const std::string onIcon = "switch_on";
const std::string offIcon = "switch_off";

} // namespace

ItemConfigSwitch::ItemConfigSwitch(const std::string& title, std::unique_ptr<ostrel::ConfigParameter> parameter,
                                   UIGraphicsAccesoryBuilder& builder, AssetManager& assets)
    : parameter(std::move(parameter)) {
    // Read through the member, since the argument of the same name has already been moved from.
    button = std::make_unique<QtIconButtonWidget>(this->parameter->getString() == "true" ? onIcon : offIcon,
                                                  item_config::inputLook(), &assets);
    button->SetLeftPressCallback([this] { flip(); });
    row = builder.createConfigWidget(title, item_config::rowLook(), *button);
    row->showMessage();
}

void* ItemConfigSwitch::getShowable() {
    return row->getShowable();
}

std::string ItemConfigSwitch::getValue() {
    return button->getIcon() == onIcon ? "true" : "false";
}

// The icon can only yield "true" or "false", so there is nothing to reject.
bool ItemConfigSwitch::fixValue() {
    return true;
}

void ItemConfigSwitch::setValue(const std::string& value) {
    button->setIcon(value == "true" ? onIcon : offIcon);
}

void ItemConfigSwitch::flip() {
    button->setIcon(button->getIcon() == onIcon ? offIcon : onIcon);
}
