#pragma once

#include <string>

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
    // The user chose the circuit a Build makes, among the status's candidates (the one shown included).
    virtual void chooseTopCircuit(const std::string& /*circuit*/) {}
};
