#include "app/MenuBarController.h"

#include "app/SettingsSaving.h"

#include "core/Logger.h"
#include "model/resources/ApplicationConfig.h"
#include "project/ApplicationConfigController.h"
#include "ui/MenuBar.h"
#include "ui/UIGraphicsBuilderBase.h"

MenuBarController::MenuBarController(MenuBar& menuBar, ApplicationConfigController& appConfigController,
                                     UIGraphicsBuilderBase& uiBuilder)
    : menuBar(menuBar), appConfigController(appConfigController), uiBuilder(uiBuilder) {
    menuBar.addMenu("File");
    menuBar.addAction("File", "Settings", [this] { openSettings(); });
    menuBar.addMenu("Help");
    menuBar.addAction("Help", "About", [this] { this->uiBuilder.createAboutWindow(); });
}

MenuBarController::~MenuBarController() {
    // The menu bar outlives this controller: its entries must not call into it any more.
    menuBar.modifyActionCallback("File", "Settings", [] {});
    menuBar.modifyActionCallback("Help", "About", [] {});
}

void MenuBarController::openSettings() {
    if (!appConfigController.config) {
        // Nothing loaded yet: there is nothing to edit, and saving would write nothing.
        ostrel::log << ostrel::ERROR << "The settings are not loaded" << std::endl;
        return;
    }
    uiBuilder.createApplicationConfigWindow(*appConfigController.config);
    saveSettingsOrTell(appConfigController, uiBuilder);
}
