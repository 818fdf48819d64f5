#pragma once

class ProjectTab;

// What the project tab calls on its logic (the application core implements it).
class ProjectTabControllerBase {
public:
    virtual ~ProjectTabControllerBase() = default;
    virtual void clickBuildButton() = 0;
    virtual void clickCancellButton() = 0;
    virtual void guiPeriodicUpdate() = 0;
    // The page is shown (each time it is).
    virtual void guiLoaded() = 0;
    // Called every second while the page is shown: it follows the project's files.
    virtual void guiFollowFiles() {}
    virtual void setTab(ProjectTab* tab) = 0;
};
