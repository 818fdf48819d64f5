#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/parameters/ConfigParameter.h"
#include "model/parameters/ConfigurationOption.h"
#include "tabs/circuit/ItemConfigView.h"
#include "ui/widgets/ConfigurationWidget.h"
#include "ui/widgets/SelectWidget.h"

class AssetManager;
class UIGraphicsAccesoryBuilder;

// A drop-down over the parameter's choices (ports, sheets, signals): shows their labels and stores their values.
// It opens on the choice of the parameter's value, or on the first when there is none.
class ItemConfigSelect : public ItemConfigView {
public:
    ItemConfigSelect(const std::string& title, std::unique_ptr<ostrel::ConfigParameter> parameter,
                     UIGraphicsAccesoryBuilder& builder, AssetManager& assets);
    ~ItemConfigSelect() override = default;

    void* getShowable() override;
    // The value of the chosen option; empty when there is nothing to choose from.
    std::string getValue() override;
    // Checks the chosen value with the parameter; on refusal goes back to the first entry. A list without choices
    // is never accepted: the row then says why.
    bool fixValue() override;
    // A value that is not among the choices moves the selection to the first entry.
    void setValue(const std::string& value) override;

    static constexpr const char* noChoicesMessage = "No choices available; build the project to fill this list.";

    std::unique_ptr<ostrel::ConfigParameter> parameter;
    std::unique_ptr<SelectWidget> selector;
    std::unique_ptr<ConfigurationWidgetBase> row;
    std::vector<ostrel::ConfigurationOption> options;

private:
    // The option chosen now, or null when there is none.
    const ostrel::ConfigurationOption* chosen();
};
