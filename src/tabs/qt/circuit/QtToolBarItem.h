#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/widgets/Widget.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"

class AssetManager;

// A two-state tool bar button. A left press flips it between off and on, shows the matching icon and then runs the
// hook of the new state; setActive moves it to a state without running a hook, for owners that show a state
// decided elsewhere.
class QtToolBarItem : public Widget {
public:
    QtToolBarItem(AssetManager& assets, std::string offIcon, std::string onIcon);
    // Detaches the button's mouse handling; deletes the button's widget only if no bar ever took it.
    ~QtToolBarItem() override;

    QtToolBarItem(const QtToolBarItem&) = delete;
    QtToolBarItem& operator=(const QtToolBarItem&) = delete;

    // The button's widget, as a QWidget*; null once its Qt parent has destroyed it.
    void* getShowable() override;
    void setActive(bool active);
    bool isActive() const { return active; }

    AssetManager* assets;
    std::string offIcon;
    std::string onIcon;
    std::unique_ptr<QtIconButtonWidget> button;
    // Run after a press has turned the item on, or off.
    std::function<void()> onActivate;
    std::function<void()> onDeactivate;

private:
    void press();

    bool active = false;
};
