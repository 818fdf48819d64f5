#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/parameters/ParameterFactory.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "tabs/qt/circuit/QtItemConfigWindow.h"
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

// The kit's rows, and the studio's own item window, as the studio's builder opens it on a double click.
class KitItemWindowBuilder : public KitAccessoryBuilder {
public:
    using KitAccessoryBuilder::KitAccessoryBuilder;

    ItemConfigWindow* createItemConfigWindow(const std::string& name, const std::string& itemName, ProjectSpec& spec,
                                             std::vector<ItemFieldSpec>& fields,
                                             std::unordered_map<std::string, std::string>& attributes,
                                             std::unique_ptr<ParameterFactory> parameterFactory) override {
        parameters = std::move(parameterFactory);
        ItemConfigWindow* opened =
            QtItemConfigWindow::open(*this, assets, name, itemName, spec, fields, attributes, *parameters);
        window = dynamic_cast<QtItemConfigWindow*>(opened);
        return opened;
    }

    std::unique_ptr<ParameterFactory> parameters;
    // The window opened last; null once it is gone.
    QPointer<QtItemConfigWindow> window;
};

} // namespace tabs_test
