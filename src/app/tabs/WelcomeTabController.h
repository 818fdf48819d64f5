/*
 * Ties the welcome tab's two buttons to the project load controller, which must outlive this
 * object: only a reference is kept.
 */
#pragma once

#include "ui/tabs/WelcomeTabControllerBase.h"

class ProjectLoadController;

// The welcome tab's import and create buttons.
class WelcomeTabController : public WelcomeTabControllerBase {
public:
    explicit WelcomeTabController(ProjectLoadController& projectLoadController);

    void ClickImportButton() override;
    void ClickCreateButton() override;

private:
    ProjectLoadController& projectLoadController;
};
