#pragma once

#include <functional>
#include <string>

// The main window's menus; actions are found by their menu's title and their own text.
class MenuBar {
public:
    virtual ~MenuBar() = default;
    virtual void addMenu(const std::string& name) = 0;
    // Adds the action, or replaces the function of the action of that text when the menu has one.
    virtual void addAction(const std::string& menu, const std::string& text, const std::function<void()>& action) = 0;
    // Replaces the function of an existing action; does nothing when the menu or the action is missing.
    virtual void modifyActionCallback(const std::string& menu, const std::string& text,
                                      const std::function<void()>& action) = 0;
};
