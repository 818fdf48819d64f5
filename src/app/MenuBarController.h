#pragma once

class ApplicationConfigController;
class MenuBar;
class UIGraphicsBuilderBase;

// Fills the main window's menus: "File" with "Settings", "Help" with "About".
class MenuBarController {
public:
    // The menu entries call back into the configuration controller and the builder, which must outlive the menu
    // bar's use of them (the menu bar belongs to the builder).
    MenuBarController(MenuBar& menuBar, ApplicationConfigController& appConfigController,
                      UIGraphicsBuilderBase& uiBuilder);
    virtual ~MenuBarController();

    MenuBarController(const MenuBarController&) = delete;
    MenuBarController& operator=(const MenuBarController&) = delete;

private:
    // "Settings": the settings window edits the current configuration in place; it is saved once the window closes.
    void openSettings();

    MenuBar& menuBar;
    ApplicationConfigController& appConfigController;
    UIGraphicsBuilderBase& uiBuilder;
};
