#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/resources/ApplicationConfig.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

namespace ostrel_test {

// An accessory builder for code that must be handed one but is never expected to open a dialog or make a widget
// through it: every operation does nothing and returns nothing.
class NullAccessoryBuilder : public UIGraphicsAccesoryBuilder {
public:
    FileDialog* createFileDialog(const std::string&, const std::string&) override { return nullptr; }
    FileDialog* createDirDialog(const std::string&, const std::string&) override { return nullptr; }
    void createContextMenu(const ContextMenuRequest&) override {}
    ProjectCreateWindowResult createNewProjectWindow() override { return {}; }
    void showMessage(MessageKind, const std::string&, const std::string&) override {}
    // Never answered, as a question the user leaves open.
    void askToConfirm(MessageKind, const std::string&, const std::string&, const std::string&,
                      std::function<void(bool)>) override {}
    ApplicationConfig createApplicationConfigWindow(ApplicationConfig&) override { return {}; }
    ApplicationConfig createDeviceConfigWindow(ApplicationConfig&, const std::string&) override { return {}; }
    ItemConfigWindow* createItemConfigWindow(const std::string&, const std::string&, ProjectSpec&,
                                             std::vector<ItemFieldSpec>&, std::unordered_map<std::string, std::string>&,
                                             std::unique_ptr<ParameterFactory>) override {
        return nullptr;
    }
    std::unique_ptr<ConfigurationWidgetBase> createConfigWidget(const std::string&, std::unique_ptr<WidgetAttributes>,
                                                                UIShowable&) override {
        return nullptr;
    }
    std::unique_ptr<TextEntryWidget> createTextEntryWidget(const std::string&,
                                                           std::unique_ptr<WidgetAttributes>) override {
        return nullptr;
    }
    std::unique_ptr<SelectWidget> createSelectWidget(std::unique_ptr<WidgetAttributes>) override { return nullptr; }
};

} // namespace ostrel_test
