/*
 * Brings the studio to its first screen: the settings are loaded, a failure to read them is shown
 * but does not stop the start, the listed projects are handed over for reopening, and the welcome
 * tab comes last.
 */
#include "app/StartUpController.h"

#include <string>
#include <vector>

#include "app/NavigationService.h"
#include "app/loading/ProjectLoadController.h"
#include "core/Logger.h"
#include "model/resources/ApplicationConfig.h"
#include "project/ApplicationConfigController.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

StartUpController::StartUpController(NavigationService& navigation, ProjectLoadController& projectLoadController,
                                     ApplicationConfigController& appConfigController,
                                     UIGraphicsAccesoryBuilder& uiBuilder)
    : navigation(navigation), projectLoadController(projectLoadController), appConfigController(appConfigController),
      uiBuilder(uiBuilder) {}

StartUpController::~StartUpController() = default;

void StartUpController::run() {
    ostrel::log << ostrel::DEBUG << "Running start up controller" << std::endl;
    appConfigController.load();
    if (!appConfigController.loadProblem().empty()) {
        uiBuilder.showMessage(MessageKind::Error, "Settings not read", appConfigController.loadProblem());
    }

    // A copy, because reopening may drop a folder from the settings' own list while the loop below
    // is still walking it. Without a config it stays empty, and only the welcome tab is shown.
    std::vector<std::string> projects;
    if (appConfigController.config) {
        projects = appConfigController.config->projects;
    }
    ostrel::log << ostrel::DEBUG << "Projects to load:" << std::endl;
    for (const std::string& folder : projects) {
        ostrel::log << ostrel::DEBUG << folder << std::endl;
        projectLoadController.reopenListedProject(folder);
    }
    navigation.navigateToWelcome();
}
