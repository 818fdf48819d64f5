/*
 * Plays the user's part for dialogs, menus, questions and configuration windows. Each request is
 * recorded first; choosers then take a queued answer at once, while menus and questions wait until
 * the test calls choose or answerConfirmation. Those two work on the latest entry only and run the
 * callback stored with it, which may itself open further menus or questions. Configuration windows
 * hand the caller's object to the test's edit function, and widgets are in-memory ones.
 */
#include "support/ScriptedAccessoryBuilder.h"

#include <utility>

#include "model/resources/ApplicationConfig.h"
#include "support/MemoryWidgets.h"

namespace ostrel_test {

// Takes answers from the front: a queue of "a" and "b" gives "a", then "b", then an empty string
// on every later call, which stands for a cancelled chooser.
std::string ScriptedAccessoryBuilder::next(std::deque<std::string>& answers) {
    if (answers.empty()) {
        return {};
    }
    std::string answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

FileDialog* ScriptedAccessoryBuilder::createFileDialog(const std::string& caption, const std::string& folder) {
    dialogs.push_back({"file", caption, folder});
    // The caller owns the result.
    return std::make_unique<FileDialog>(next(fileAnswers)).release();
}

FileDialog* ScriptedAccessoryBuilder::createDirDialog(const std::string& caption, const std::string& folder) {
    dialogs.push_back({"dir", caption, folder});
    // Owned by the caller, like the file dialog, but fed from a queue of its own.
    return std::make_unique<FileDialog>(next(dirAnswers)).release();
}

void ScriptedAccessoryBuilder::createContextMenu(const ContextMenuRequest& request) {
    menus.push_back(request);
}

ProjectCreateWindowResult ScriptedAccessoryBuilder::createNewProjectWindow() {
    ++newProjectWindows;
    // The window is counted even when no answer is queued; the caller then gets a default result.
    if (newProjectAnswers.empty()) {
        return {};
    }
    ProjectCreateWindowResult answer = std::move(newProjectAnswers.front());
    newProjectAnswers.pop_front();
    return answer;
}

void ScriptedAccessoryBuilder::showMessage(MessageKind kind, const std::string& title, const std::string& text) {
    messages.push_back({kind, title, text});
}

void ScriptedAccessoryBuilder::askToConfirm(MessageKind kind, const std::string& title, const std::string& text,
                                            const std::string& confirmLabel,
                                            std::function<void(bool confirmed)> answer) {
    confirmations.push_back({kind, title, text, confirmLabel, std::move(answer)});
}

bool ScriptedAccessoryBuilder::answerConfirmation(bool confirmed) {
    // Looks at the latest question only. An earlier one still waiting is not reached once a newer
    // one has been asked.
    if (confirmations.empty() || !confirmations.back().answer) {
        return false;
    }
    // Taken out first: the answer may ask again.
    const std::function<void(bool)> answer = std::move(confirmations.back().answer);
    // A moved-from function is in an unspecified state, so this explicit null is what makes a
    // second call return false. It has to come before the answer runs, since a new question would
    // change what back() refers to.
    confirmations.back().answer = nullptr;
    answer(confirmed);
    return true;
}

ApplicationConfig ScriptedAccessoryBuilder::createApplicationConfigWindow(ApplicationConfig& config) {
    ++applicationConfigWindows;
    if (applicationConfigEdit) {
        // Edits the caller's object in place.
        applicationConfigEdit(config);
    }
    // The window's result is always a default configuration; the edits are in `config`.
    return ApplicationConfig{};
}

ApplicationConfig ScriptedAccessoryBuilder::createDeviceConfigWindow(ApplicationConfig& config,
                                                                     const std::string& serial) {
    deviceConfigWindows.push_back(serial);
    if (deviceConfigEdit) {
        deviceConfigEdit(config, serial);
    }
    return ApplicationConfig{};
}

ItemConfigWindow* ScriptedAccessoryBuilder::createItemConfigWindow(
    const std::string& name, const std::string& itemName, ProjectSpec& /*spec*/, std::vector<ItemFieldSpec>& /*fields*/,
    std::unordered_map<std::string, std::string>& attributes, std::unique_ptr<ParameterFactory> /*parameterFactory*/) {
    // The window keeps a pointer to the caller's attribute map, so that map must still exist when
    // the test confirms the window.
    itemWindows.push_back(std::make_unique<RecordingItemConfigWindow>(name, itemName, attributes));
    // The vector holds pointers, so its growth leaves windows handed out earlier at their
    // addresses.
    return itemWindows.back().get();
}

std::unique_ptr<ConfigurationWidgetBase>
ScriptedAccessoryBuilder::createConfigWidget(const std::string& title, std::unique_ptr<WidgetAttributes> attributes,
                                             UIShowable& hosted) {
    configWidgetTitles.push_back(title);
    // Missing attributes are recorded as default ones, so that the list gets one entry for each
    // widget created, in order across all three kinds of widget.
    widgetAttributes.push_back(attributes ? *attributes : WidgetAttributes{});
    return std::make_unique<MemoryConfigurationWidget>(title, &hosted);
}

std::unique_ptr<TextEntryWidget>
ScriptedAccessoryBuilder::createTextEntryWidget(const std::string& text, std::unique_ptr<WidgetAttributes> attributes) {
    widgetAttributes.push_back(attributes ? *attributes : WidgetAttributes{});
    return std::make_unique<MemoryTextEntryWidget>(text);
}

std::unique_ptr<SelectWidget>
ScriptedAccessoryBuilder::createSelectWidget(std::unique_ptr<WidgetAttributes> attributes) {
    widgetAttributes.push_back(attributes ? *attributes : WidgetAttributes{});
    return std::make_unique<MemorySelectWidget>();
}

std::vector<std::string> ScriptedAccessoryBuilder::lastMenuLabels() const {
    std::vector<std::string> labels;
    if (!menus.empty()) {
        for (const ContextMenuItem& item : menus.back().items) {
            labels.push_back(item.label);
        }
    }
    return labels;
}

std::vector<ShownMessage> ScriptedAccessoryBuilder::messagesOf(MessageKind kind) const {
    std::vector<ShownMessage> shown;
    for (const ShownMessage& message : messages) {
        if (message.kind == kind) {
            shown.push_back(message);
        }
    }
    return shown;
}

bool ScriptedAccessoryBuilder::choose(const std::string& label) {
    if (menus.empty()) {
        return false;
    }
    for (const ContextMenuItem& item : menus.back().items) {
        // The first match wins when two entries share a label.
        if (item.label == label) {
            // A copy: the action may open another menu, which moves the recorded ones.
            std::function<void()> action = item.action;
            // An entry without an action still counts as chosen and gives true.
            if (action) {
                action();
            }
            // Leaves the loop at once: the action may have added a menu, and item could then refer
            // to storage that has gone.
            return true;
        }
    }
    return false;
}

} // namespace ostrel_test
