#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/UIGraphicsAccesoryBuilder.h"

namespace ostrel_test {

// A chooser that was opened: "file" or "dir", its caption and start folder.
struct DialogRequest {
    std::string kind;
    std::string caption;
    std::string folder;
};

// A message that was shown to the user.
struct ShownMessage {
    MessageKind kind;
    std::string title;
    std::string text;
};

// A question the user was asked; `answer` is what the window would run once the user has chosen.
struct AskedConfirmation {
    MessageKind kind;
    std::string title;
    std::string text;
    std::string confirmLabel;
    std::function<void(bool confirmed)> answer;
};

// A choice the user was asked to make; `answer` is what the window would run with the index of the label chosen.
struct AskedChoice {
    MessageKind kind;
    std::string title;
    std::string text;
    std::vector<std::string> labels;
    std::function<void(std::size_t chosen)> answer;
};

// An item configuration window that the test confirms by hand, as the user would press its button.
class RecordingItemConfigWindow : public ItemConfigWindow {
public:
    RecordingItemConfigWindow(std::string windowName, std::string windowItemName,
                              std::unordered_map<std::string, std::string>& editedAttributes)
        : name(std::move(windowName)), itemName(std::move(windowItemName)), attributes(&editedAttributes) {}

    void setCallback(const std::function<void()>& newCallback) override { callback = newCallback; }

    // Writes the edits into the item's attribute map, then runs the callback. The map must still exist.
    void confirm(const std::unordered_map<std::string, std::string>& edits = {}) {
        for (const auto& [key, value] : edits) {
            (*attributes)[key] = value;
        }
        if (callback) {
            callback();
        }
    }

    std::string name;
    std::string itemName;
    std::unordered_map<std::string, std::string>* attributes;
    std::function<void()> callback;
};

// Dialogs and menus with scripted answers. Each chooser takes the next answer of its queue (an empty queue answers
// "cancelled"); context menus are recorded and a test picks an entry by its label, later, as the user would.
// The configuration windows are recorded and apply the test's edit function, standing for what the user types.
class ScriptedAccessoryBuilder : public UIGraphicsAccesoryBuilder {
public:
    FileDialog* createFileDialog(const std::string& caption, const std::string& folder) override;
    FileDialog* createDirDialog(const std::string& caption, const std::string& folder) override;
    void createContextMenu(const ContextMenuRequest& request) override;
    ProjectCreateWindowResult createNewProjectWindow() override;
    void showMessage(MessageKind kind, const std::string& title, const std::string& text) override;
    // As the test sets it, standing for a modal window or a menu open.
    bool inputHeldByWindow() const override { return inputHeld; }
    // Recorded; the test answers later, as the user would, with answerConfirmation.
    void askToConfirm(MessageKind kind, const std::string& title, const std::string& text,
                      const std::string& confirmLabel, std::function<void(bool confirmed)> answer) override;
    // Recorded; the test chooses later, as the user would, with choose(label) on `choices`.
    void askToChoose(MessageKind kind, const std::string& title, const std::string& text,
                     const std::vector<std::string>& labels, std::function<void(std::size_t chosen)> answer) override {
        choices.push_back({kind, title, text, labels, std::move(answer)});
    }
    ApplicationConfig createApplicationConfigWindow(ApplicationConfig& config) override;
    ApplicationConfig createDeviceConfigWindow(ApplicationConfig& config, const std::string& serial) override;
    ItemConfigWindow* createItemConfigWindow(const std::string& name, const std::string& itemName, ProjectSpec& spec,
                                             std::vector<ItemFieldSpec>& fields,
                                             std::unordered_map<std::string, std::string>& attributes,
                                             std::unique_ptr<ParameterFactory> parameterFactory) override;
    std::unique_ptr<ConfigurationWidgetBase> createConfigWidget(const std::string& title,
                                                                std::unique_ptr<WidgetAttributes> attributes,
                                                                UIShowable& hosted) override;
    std::unique_ptr<TextEntryWidget> createTextEntryWidget(const std::string& text,
                                                           std::unique_ptr<WidgetAttributes> attributes) override;
    std::unique_ptr<SelectWidget> createSelectWidget(std::unique_ptr<WidgetAttributes> attributes) override;

    // Labels of the menu opened last; empty when none was opened.
    std::vector<std::string> lastMenuLabels() const;
    // Runs the first entry with that label of the menu opened last. False when there is none.
    bool choose(const std::string& label);
    // The messages shown so far of that kind, in order.
    std::vector<ShownMessage> messagesOf(MessageKind kind) const;
    // Gives the question asked last its answer, once. False when no question waits for one.
    bool answerConfirmation(bool confirmed);

    std::deque<std::string> fileAnswers;
    std::deque<std::string> dirAnswers;
    std::deque<ProjectCreateWindowResult> newProjectAnswers;

    std::vector<DialogRequest> dialogs;
    std::size_t newProjectWindows = 0;
    std::size_t applicationConfigWindows = 0;
    // Serial numbers of the device windows opened, in order.
    std::vector<std::string> deviceConfigWindows;
    std::function<void(ApplicationConfig&)> applicationConfigEdit;
    std::function<void(ApplicationConfig&, const std::string& serial)> deviceConfigEdit;
    std::vector<ContextMenuRequest> menus;
    // Every message shown, in order.
    std::vector<ShownMessage> messages;
    bool inputHeld = false;
    // Every question asked, in order; an answered one has no answer left to give.
    std::vector<AskedConfirmation> confirmations;
    // Every choice asked for, in order.
    std::vector<AskedChoice> choices;
    // The builder keeps the windows so that a test can confirm them.
    std::vector<std::unique_ptr<RecordingItemConfigWindow>> itemWindows;
    std::vector<std::string> configWidgetTitles;
    std::vector<WidgetAttributes> widgetAttributes;

private:
    static std::string next(std::deque<std::string>& answers);
};

} // namespace ostrel_test
