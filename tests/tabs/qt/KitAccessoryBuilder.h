#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "support/ScriptedAccessoryBuilder.h"
#include "ui/AssetManager.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"
#include "widgets/qt/widgets/QtSelectorWidget.h"
#include "widgets/qt/widgets/QtTextEntryWidget.h"

namespace tabs_test {

// The scripted builder, with the kit's real settings rows, text entries and drop-downs, as the studio's builder
// makes them: what the item dialog's rows are made of, on screen.
class KitAccessoryBuilder : public ostrel_test::ScriptedAccessoryBuilder {
public:
    explicit KitAccessoryBuilder(AssetManager& assets) : assets(&assets) {}

    std::unique_ptr<ConfigurationWidgetBase> createConfigWidget(const std::string& title,
                                                                std::unique_ptr<WidgetAttributes> attributes,
                                                                UIShowable& hosted) override {
        configWidgetTitles.push_back(title);
        return std::make_unique<QtConfigurationWidgetBase>(
            title, std::move(attributes), assets, QPointer<QWidget>(static_cast<QWidget*>(hosted.getShowable())));
    }
    std::unique_ptr<TextEntryWidget> createTextEntryWidget(const std::string& text,
                                                           std::unique_ptr<WidgetAttributes> attributes) override {
        return std::make_unique<QtTextEntryWidget>(text, std::move(attributes), assets);
    }
    std::unique_ptr<SelectWidget> createSelectWidget(std::unique_ptr<WidgetAttributes> attributes) override {
        return std::make_unique<QtSelectorWidget>(std::move(attributes), assets);
    }

    AssetManager* assets;
};

} // namespace tabs_test
