#pragma once

#include <memory>
#include <string>

#include "model/parameters/ConfigParameter.h"
#include "tabs/circuit/ItemConfigView.h"
#include "ui/widgets/ConfigurationWidget.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"

class AssetManager;
class UIGraphicsAccesoryBuilder;

// An on/off row: a switch icon that a left press flips. It stores "true" or "false" and never fails.
class ItemConfigSwitch : public ItemConfigView {
public:
    ItemConfigSwitch(const std::string& title, std::unique_ptr<ostrel::ConfigParameter> parameter,
                     UIGraphicsAccesoryBuilder& builder, AssetManager& assets);
    // Takes the button's mouse handling along; the widgets stay with the row.
    ~ItemConfigSwitch() override = default;

    void* getShowable() override;
    std::string getValue() override;
    bool fixValue() override;
    // On for exactly "true"; any other text, "TRUE" included, is off.
    void setValue(const std::string& value) override;

    std::unique_ptr<ostrel::ConfigParameter> parameter;
    std::unique_ptr<QtIconButtonWidget> button;
    std::unique_ptr<ConfigurationWidgetBase> row;

private:
    void flip();
};
