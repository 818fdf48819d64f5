#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/MenuBar.h"

namespace ostrel_test {

// A menu bar kept in memory with the toolkit's rules: a menu is reached by its title (the one added last with that
// title), an action by its menu and its exact text, and adding an action whose text exists replaces its function.
// A test picks an entry with trigger().
class RecordingMenuBar : public MenuBar {
public:
    struct Action {
        std::string text;
        std::function<void()> function;
    };
    struct Menu {
        std::string name;
        std::vector<Action> actions;
    };

    void addMenu(const std::string& name) override;
    // Throws std::logic_error when no menu has that title: the caller must add the menu first.
    void addAction(const std::string& menu, const std::string& text, const std::function<void()>& action) override;
    void modifyActionCallback(const std::string& menu, const std::string& text,
                              const std::function<void()>& action) override;

    // Runs the action; false when the menu or the action does not exist or has no function.
    bool trigger(const std::string& menu, const std::string& text);

    // Titles of every menu on the bar, left to right (a title added twice appears twice).
    std::vector<std::string> menuTitles() const;
    // Texts of the actions of the menu reached by that title; empty when there is none.
    std::vector<std::string> actionTexts(const std::string& menu) const;

private:
    Menu* findMenu(const std::string& name);
    const Menu* findMenu(const std::string& name) const;
    static Action* findAction(Menu& menu, const std::string& text);

    std::vector<Menu> menus_;
    std::map<std::string, std::size_t> byTitle_;
};

} // namespace ostrel_test
