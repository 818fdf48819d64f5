#pragma once

class ApplicationConfigController;
class NavigationService;
class ProjectLoadController;

// Reopens, at start, the projects that the settings list, and then shows the welcome tab.
class StartUpController {
public:
    StartUpController(NavigationService& navigation, ProjectLoadController& projectLoadController,
                      ApplicationConfigController& appConfigController);
    virtual ~StartUpController();

    StartUpController(const StartUpController&) = delete;
    StartUpController& operator=(const StartUpController&) = delete;

    // Loads the settings and reopens every listed project in order. The list is emptied first: each project that
    // opens lists itself again, so a folder that no longer opens drops out of it.
    void run();

private:
    NavigationService& navigation;
    ProjectLoadController& projectLoadController;
    ApplicationConfigController& appConfigController;
};
