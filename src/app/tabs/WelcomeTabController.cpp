/*
 * Logs each click on the welcome tab's buttons at debug level, then hands it to the project load
 * controller, which is asked to load or create a project.
 */
#include "app/tabs/WelcomeTabController.h"

#include "app/loading/ProjectLoadController.h"
#include "core/Logger.h"

WelcomeTabController::WelcomeTabController(ProjectLoadController& projectLoadController)
    : projectLoadController(projectLoadController) {}

void WelcomeTabController::ClickImportButton() {
    ostrel::log << ostrel::DEBUG << "Import Project" << std::endl;
    projectLoadController.loadProjectWithDialog();
}

void WelcomeTabController::ClickCreateButton() {
    ostrel::log << ostrel::DEBUG << "Create Project" << std::endl;
    projectLoadController.createNewProjectWithDialog();
}
