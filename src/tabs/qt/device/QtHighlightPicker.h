#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AssetManager;
class QtHBoxLayoutNM;
class QtTextButtonWidget;

// A row of text buttons of which one is lit: the chosen one.
class QtHighlightPicker : public QWidget {
public:
    struct PickOption {
        std::string name;
        // Receives the option's index.
        std::function<void(int)> action;
    };

    QtHighlightPicker(AssetManager& assets, std::vector<PickOption> options, QWidget* parent);
    ~QtHighlightPicker() override;

    // Lights the option without running its action.
    void setSelectedOption(int index);
    // What a click on the option does: lights it and runs its action, again when it is lit already.
    void click(int index);

    int getSelectedIndex() const { return selectedIndex; }
    const std::string& getSelectedName() const;
    int optionCount() const { return static_cast<int>(options.size()); }
    QtTextButtonWidget& button(int index) { return *buttons.at(static_cast<std::size_t>(index)); }

private:
    void highlight(int index);

    AssetManager* assets;
    std::vector<PickOption> options;
    int selectedIndex = 0;
    QtHBoxLayoutNM* layout;
    std::vector<std::unique_ptr<QtTextButtonWidget>> buttons;
};
