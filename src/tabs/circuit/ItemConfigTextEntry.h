#pragma once

#include <memory>
#include <string>

#include "model/parameters/ConfigParameter.h"
#include "tabs/circuit/ItemConfigView.h"
#include "ui/ConfigurationWidget.h"
#include "ui/TextEntryWidget.h"

class AssetManager;
class UIGraphicsAccesoryBuilder;

// A row whose value is typed: numbers, names, ranges, time spans.
class ItemConfigTextEntry : public ItemConfigView {
public:
    ItemConfigTextEntry(const std::string& title, std::unique_ptr<ostrel::ConfigParameter> parameter,
                        UIGraphicsAccesoryBuilder& builder, AssetManager& assets);
    ~ItemConfigTextEntry() override = default;

    // The settings row's widget.
    void* getShowable() override;
    std::string getValue() override;
    // Checks the text with the parameter and shows the parameter's value in its place: the normalised text when it
    // was accepted, the value kept so far with the reason on the row when it was not.
    bool fixValue() override;
    void setValue(const std::string& value) override;

    std::unique_ptr<ostrel::ConfigParameter> parameter;
    std::unique_ptr<TextEntryWidget> entry;
    std::unique_ptr<ConfigurationWidgetBase> row;
};

// Checks the entry's text with the parameter as a text row does; shared by the rows that are typed into.
bool fixEntry(ostrel::ConfigParameter& parameter, TextEntryWidget& entry, ConfigurationWidgetBase& row);
