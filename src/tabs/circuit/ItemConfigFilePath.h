#pragma once

#include <memory>
#include <string>

#include "model/parameters/ConfigParameter.h"
#include "tabs/circuit/ItemConfigView.h"
#include "ui/widgets/ConfigurationWidget.h"
#include "ui/widgets/TextEntryWidget.h"

class AssetManager;
class UIGraphicsAccesoryBuilder;

// A typed file path with a "Browse" button that fills it from a file chooser. The path is checked at Apply only.
class ItemConfigFilePath : public ItemConfigView {
public:
    ItemConfigFilePath(const std::string& title, std::unique_ptr<ostrel::ConfigParameter> parameter,
                       UIGraphicsAccesoryBuilder& builder, AssetManager& assets);
    ~ItemConfigFilePath() override = default;

    void* getShowable() override;
    std::string getValue() override;
    bool fixValue() override;
    void setValue(const std::string& value) override;
    // Asks for a file; a cancelled chooser changes nothing.
    void browse();

    UIGraphicsAccesoryBuilder& builder;
    std::unique_ptr<ostrel::ConfigParameter> parameter;
    std::unique_ptr<TextEntryWidget> entry;
    std::unique_ptr<ConfigurationWidgetBase> row;
};
