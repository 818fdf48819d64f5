#pragma once

#include <memory>
#include <string>

#include "model/parameters/ConfigParameter.h"
#include "tabs/circuit/ItemConfigView.h"
#include "tabs/entries/TypedNumberFields.h"
#include "ui/widgets/ConfigurationWidget.h"
#include "ui/widgets/TextEntryWidget.h"

class AssetManager;
class UIGraphicsAccesoryBuilder;

// A row whose value is typed: numbers, names, ranges, time spans.
class ItemConfigTextEntry : public ItemConfigView {
public:
    // `number` says whether the field takes a typed number and of which kind.
    ItemConfigTextEntry(const std::string& title, std::unique_ptr<ostrel::ConfigParameter> parameter,
                        UIGraphicsAccesoryBuilder& builder, AssetManager& assets,
                        typed_number_fields::Field number = typed_number_fields::Field::NotANumber);
    ~ItemConfigTextEntry() override = default;

    // The settings row's widget.
    void* getShowable() override;
    std::string getValue() override;
    // Checks the text (wholly a number, for a number field) and then with the parameter: an accepted text is shown as
    // the parameter normalised it; a refused one stays as typed, with the reason on the row, so that it can be mended.
    bool fixValue() override;
    void setValue(const std::string& value) override;

    std::unique_ptr<ostrel::ConfigParameter> parameter;
    std::unique_ptr<TextEntryWidget> entry;
    std::unique_ptr<ConfigurationWidgetBase> row;
    typed_number_fields::Field number;
};

// Checks the entry's text as a text row does; shared by the rows that are typed into.
bool fixEntry(ostrel::ConfigParameter& parameter, TextEntryWidget& entry, ConfigurationWidgetBase& row,
              typed_number_fields::Field number = typed_number_fields::Field::NotANumber);
