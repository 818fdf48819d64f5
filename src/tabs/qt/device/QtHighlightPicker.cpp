/*
 * Builds a row of text buttons, one for each option, and keeps one index as the current choice. A
 * button's press goes to click(), which lights the button through highlight() and then runs the
 * option's action. setSelectedOption() goes through highlight() alone.
 */
#include "tabs/qt/device/QtHighlightPicker.h"

#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"

#include <utility>

QtHighlightPicker::QtHighlightPicker(AssetManager& assets, std::vector<PickOption> options, QWidget* parent)
    : QWidget(parent), assets(&assets), options(std::move(options)) {
    layout = new QtHBoxLayoutNM(this);
    for (std::size_t i = 0; i < this->options.size(); ++i) {
        auto look = std::make_unique<WidgetAttributes>();
        look->foregroundColor = "text";
        look->fieldColor = "transparent";
        look->backgroundColor = "transparent";
        look->height = 3.0f;
        look->paddingTop = 0.5f;
        look->paddingLeft = 0.5f;
        look->paddingBottom = 0.5f;
        look->paddingRight = 0.5f;
        auto button = std::make_unique<QtTextButtonWidget>(this->options[i].name, std::move(look), this->assets);
        layout->addWidget(static_cast<QWidget*>(button->getShowable()));
        // Captured by value, so each button keeps its own position after the loop has moved on.
        const int index = static_cast<int>(i);
        button->SetLeftPressCallback([this, index] { click(index); });
        buttons.push_back(std::move(button));
    }
    setSelectedOption(0);
}

// The buttons' widgets belong to this widget's tree; the button objects go first, while the tree still stands.
QtHighlightPicker::~QtHighlightPicker() {
    buttons.clear();
}

const std::string& QtHighlightPicker::getSelectedName() const {
    // Static, because the result is a reference and must outlive the call when the index fits no
    // option.
    static const std::string none;
    return selectedIndex >= 0 && selectedIndex < static_cast<int>(options.size())
               ? options[static_cast<std::size_t>(selectedIndex)].name
               : none;
}

// Takes the index unchecked: with three options, 5 lights no button and getSelectedName() then
// returns its fallback.
void QtHighlightPicker::highlight(int index) {
    selectedIndex = index;
    for (std::size_t j = 0; j < buttons.size(); ++j) {
        if (static_cast<int>(j) == index) {
            buttons[j]->buttonStyle("highlight", "highlight_foreground");
        } else {
            buttons[j]->buttonStyle("transparent", "text");
        }
    }
}

void QtHighlightPicker::setSelectedOption(int index) {
    highlight(index);
}

void QtHighlightPicker::click(int index) {
    if (index < 0 || index >= static_cast<int>(options.size())) {
        return;
    }
    // Lit before the action runs, so an action that asks for the selected name gets the new one.
    highlight(index);
    // Copied: the action may rebuild the picker's owner.
    const std::function<void(int)> action = options[static_cast<std::size_t>(index)].action;
    if (action) {
        action(index);
    }
    selectedIndex = index;
}
