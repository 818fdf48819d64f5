/*
 * Implements a menu bar held in a vector of menus, with a map from each title to a position in
 * that vector. Lookups go through findMenu and then findAction, so adding, changing, triggering
 * and listing actions all agree on which menu a title means. Menus are only ever appended, which
 * keeps the stored positions valid.
 */
#include "support/RecordingMenuBar.h"

#include <stdexcept>

namespace ostrel_test {

void RecordingMenuBar::addMenu(const std::string& name) {
    menus_.push_back({name, {}});
    // A position is stored, not a pointer, since a growing vector may move its menus. Adding
    // "File" twice as the first two menus changes its entry from 0 to 1: the first stays in
    // menuTitles() but is no longer reached by title.
    byTitle_[name] = menus_.size() - 1;
}

void RecordingMenuBar::addAction(const std::string& menu, const std::string& text,
                                 const std::function<void()>& action) {
    Menu* target = findMenu(menu);
    if (target == nullptr) {
        throw std::logic_error("RecordingMenuBar: addAction to the missing menu \"" + menu + "\"");
    }
    if (Action* existing = findAction(*target, text)) {
        // The replaced action keeps its place in the menu.
        existing->function = action;
    } else {
        target->actions.push_back({text, action});
    }
}

// Unlike addAction, a missing menu or action is passed over silently and nothing is created.
void RecordingMenuBar::modifyActionCallback(const std::string& menu, const std::string& text,
                                            const std::function<void()>& action) {
    if (Menu* target = findMenu(menu)) {
        if (Action* existing = findAction(*target, text)) {
            existing->function = action;
        }
    }
}

bool RecordingMenuBar::trigger(const std::string& menu, const std::string& text) {
    Menu* target = findMenu(menu);
    Action* action = target != nullptr ? findAction(*target, text) : nullptr;
    if (action == nullptr || !action->function) {
        return false;
    }
    // A copy: the action may replace its own function.
    std::function<void()> function = action->function;
    function();
    return true;
}

std::vector<std::string> RecordingMenuBar::menuTitles() const {
    std::vector<std::string> titles;
    for (const Menu& menu : menus_) {
        titles.push_back(menu.name);
    }
    return titles;
}

std::vector<std::string> RecordingMenuBar::actionTexts(const std::string& menu) const {
    std::vector<std::string> texts;
    if (const Menu* target = findMenu(menu)) {
        for (const Action& action : target->actions) {
            texts.push_back(action.text);
        }
    }
    return texts;
}

// The pointer is good only until the next addMenu, which may move the menus.
RecordingMenuBar::Menu* RecordingMenuBar::findMenu(const std::string& name) {
    auto found = byTitle_.find(name);
    return found == byTitle_.end() ? nullptr : &menus_[found->second];
}

const RecordingMenuBar::Menu* RecordingMenuBar::findMenu(const std::string& name) const {
    auto found = byTitle_.find(name);
    return found == byTitle_.end() ? nullptr : &menus_[found->second];
}

// Gives the first action whose text matches exactly, or null.
RecordingMenuBar::Action* RecordingMenuBar::findAction(Menu& menu, const std::string& text) {
    for (Action& action : menu.actions) {
        if (action.text == text) {
            return &action;
        }
    }
    return nullptr;
}

} // namespace ostrel_test
