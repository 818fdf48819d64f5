#include "tabs/circuit/ItemConfigTextEntry.h"

#include <utility>

#include "tabs/circuit/ItemConfigLooks.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

ItemConfigTextEntry::ItemConfigTextEntry(const std::string& title, std::unique_ptr<ostrel::ConfigParameter> parameter,
                                         UIGraphicsAccesoryBuilder& builder, AssetManager& /*assets*/,
                                         typed_number_fields::Field number)
    : parameter(std::move(parameter)), number(number) {
    entry = builder.createTextEntryWidget(this->parameter->getString(), item_config::inputLook());
    row = builder.createConfigWidget(title, item_config::rowLook(), *entry);
    row->showMessage();
}

void* ItemConfigTextEntry::getShowable() {
    return row->getShowable();
}

std::string ItemConfigTextEntry::getValue() {
    return entry->getText();
}

bool ItemConfigTextEntry::fixValue() {
    return fixEntry(*parameter, *entry, *row, number);
}

void ItemConfigTextEntry::setValue(const std::string& value) {
    entry->setText(value);
}

bool fixEntry(ostrel::ConfigParameter& parameter, TextEntryWidget& entry, ConfigurationWidgetBase& row,
              typed_number_fields::Field number) {
    // A refused text stays as typed beside the reason, to be mended; nothing is stored while a row refuses.
    const std::string typed = entry.getText();
    // The parameter would take the number a text starts with: a typed number must be the whole text.
    if (const std::string problem = typed_number_fields::refusal(number, typed); !problem.empty()) {
        row.setMessage(problem);
        return false;
    }
    const ParameterCheckResult result = parameter.setAndCheck(typed);
    if (!result.ok) {
        row.setMessage(result.message);
        return false;
    }
    // An accepted text shows no message, a remark included.
    entry.setText(parameter.getString());
    row.setMessage(std::string());
    return true;
}
