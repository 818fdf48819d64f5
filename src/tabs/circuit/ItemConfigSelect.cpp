#include "tabs/circuit/ItemConfigSelect.h"

#include <algorithm>
#include <utility>

#include "tabs/circuit/ItemConfigLooks.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

ItemConfigSelect::ItemConfigSelect(const std::string& title, std::unique_ptr<ostrel::ConfigParameter> parameter,
                                   UIGraphicsAccesoryBuilder& builder, AssetManager& /*assets*/)
    : parameter(std::move(parameter)) {
    selector = builder.createSelectWidget(item_config::inputLook());
    row = builder.createConfigWidget(title, item_config::rowLook(), *selector);
    options = this->parameter->getOptions();

    std::vector<std::string> labels;
    labels.reserve(options.size());
    for (const ostrel::ConfigurationOption& option : options) {
        labels.push_back(option.label);
    }
    selector->setValueList(labels);

    const std::string current = this->parameter->getString();
    const auto match = std::find_if(options.begin(), options.end(),
                                    [&current](const ostrel::ConfigurationOption& o) { return o.value == current; });
    if (match != options.end()) {
        selector->setItem(static_cast<int>(match - options.begin()));
    }
    // The message line is always shown: a refused choice (a port another item uses) must say why the selection went
    // back to the first entry, and the rows keep one height whatever their kind.
    row->showMessage();
}

void* ItemConfigSelect::getShowable() {
    return row->getShowable();
}

const ostrel::ConfigurationOption* ItemConfigSelect::chosen() {
    const int index = selector->getIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= options.size()) {
        return nullptr;
    }
    return &options[static_cast<std::size_t>(index)];
}

std::string ItemConfigSelect::getValue() {
    const ostrel::ConfigurationOption* option = chosen();
    return option != nullptr ? option->value : std::string();
}

bool ItemConfigSelect::fixValue() {
    const ostrel::ConfigurationOption* option = chosen();
    if (option == nullptr) {
        // Nothing to read. An empty list (a project without a build has no signals) leaves nothing that could be
        // stored, so the edit cannot be accepted.
        selector->setItem(0);
        row->setMessage(options.empty() ? noChoicesMessage : "Choose one of the entries.");
        return false;
    }
    const ParameterCheckResult result = parameter->setAndCheck(option->value);
    if (!result.ok) {
        selector->setItem(0);
        row->setMessage(result.message);
    }
    return result.ok;
}

void ItemConfigSelect::setValue(const std::string& value) {
    const bool offered = std::any_of(options.begin(), options.end(),
                                     [&value](const ostrel::ConfigurationOption& o) { return o.value == value; });
    if (!offered) {
        selector->setItem(0);
    }
}
