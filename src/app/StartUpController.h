#pragma once

class ApplicationConfigController;
class NavigationService;
class ProjectLoadController;
class UIGraphicsAccesoryBuilder;

// Reopens, at start, the projects that the settings list, and then shows the welcome tab.
class StartUpController {
public:
    StartUpController(NavigationService& navigation, ProjectLoadController& projectLoadController,
                      ApplicationConfigController& appConfigController, UIGraphicsAccesoryBuilder& uiBuilder);
    virtual ~StartUpController();

    StartUpController(const StartUpController&) = delete;
    StartUpController& operator=(const StartUpController&) = delete;

    // Loads the settings and reopens every listed project in order, each beside the window (see
    // ProjectLoadController::reopenListedProject): a folder that no longer opens drops out of the list. Settings that
    // could not be read are named to the user, with where they were kept.
    void run();

private:
    NavigationService& navigation;
    ProjectLoadController& projectLoadController;
    ApplicationConfigController& appConfigController;
    UIGraphicsAccesoryBuilder& uiBuilder;
};
