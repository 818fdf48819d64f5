#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/UIShowable.h"
#include "ui/widgets/ConfigurationWidget.h"
#include "ui/widgets/SelectWidget.h"
#include "ui/widgets/TextEntryWidget.h"
#include "ui/widgets/WidgetAttributes.h"

// Kit widgets without a toolkit: they keep their state in memory and behave as the contracts say. Their showable is
// the object itself.
namespace ostrel_test {

class MemoryTextEntryWidget : public TextEntryWidget {
public:
    explicit MemoryTextEntryWidget(std::string initial = {}) : text(std::move(initial)) {}
    void* getShowable() override { return this; }
    void setText(const std::string& newText) override { text = newText; }
    std::string getText() override { return text; }
    void enable() override { enabled = true; }
    void disable() override { enabled = false; }

    std::string text;
    bool enabled = true;
};

class MemorySelectWidget : public SelectWidget {
public:
    void* getShowable() override { return this; }
    // An index outside the list is ignored and the selection stays. With three values and index 1,
    // setItem(3) and setItem(-1) both leave 1. The sign is tested before the cast, which would
    // turn a negative into a huge unsigned number.
    void setItem(int newIndex) override {
        if (newIndex >= 0 && static_cast<std::size_t>(newIndex) < values.size()) {
            index = newIndex;
        }
    }
    int getIndex() override { return index; }
    // An index of -1 means nothing is selected, and gives an empty string instead of reading the
    // list.
    std::string getValue() override { return index < 0 ? std::string() : values[static_cast<std::size_t>(index)]; }
    // A new list drops the old selection, since the old index might lie past its end: the first
    // entry is selected, or -1 when the list is empty. changeCallback is not run.
    void setValueList(const std::vector<std::string>& newValues) override {
        values = newValues;
        index = values.empty() ? -1 : 0;
    }
    std::vector<std::string> getValueList() override { return values; }
    void enable() override { enabled = true; }
    void disable() override { enabled = false; }

    // The user picks an entry; runs changeCallback when the selection changes.
    void pick(int newIndex) {
        // Comparing before and after covers both quiet cases: with index 1, picking 1 again or
        // picking an entry that does not exist runs nothing.
        const int before = index;
        setItem(newIndex);
        if (index != before && changeCallback) {
            changeCallback();
        }
    }

    std::vector<std::string> values;
    int index = -1;
    bool enabled = true;
    std::function<void()> changeCallback;
};

class MemoryConfigurationWidget : public ConfigurationWidgetBase {
public:
    // The hosted showable is kept as a plain pointer and is not deleted here.
    MemoryConfigurationWidget(std::string rowTitle, UIShowable* hostedShowable)
        : title(std::move(rowTitle)), hosted(hostedShowable) {}
    void* getShowable() override { return this; }
    void bindButtonClick(const std::function<void()>& callback) override { buttonCallback = callback; }
    void setButtonText(const std::string& text) override { buttonText = text; }
    void hideButton() override { buttonShown = false; }
    void showButton() override { buttonShown = true; }
    void enableButton() override { buttonEnabled = true; }
    void disableButton() override { buttonEnabled = false; }
    void setMessage(const std::string& text) override { message = text; }
    void hideMessage() override { messageShown = false; }
    void showMessage() override { messageShown = true; }
    void setStatusIcon(const std::string& icon) override { statusIcon = icon; }
    void hideStatus() override { statusShown = false; }
    void showStatus() override { statusShown = true; }
    void setMessageColor(const std::string& colourName) override { messageColor = colourName; }

    // The user clicks the button; nothing happens while it is disabled or hidden. False when nothing ran.
    bool click() {
        if (!buttonShown || !buttonEnabled || !buttonCallback) {
            return false;
        }
        // Runs a copy, because the callback may call bindButtonClick and so replace the function
        // while it is running.
        std::function<void()> callback = buttonCallback;
        callback();
        return true;
    }

    std::string title;
    UIShowable* hosted;
    std::function<void()> buttonCallback;
    std::string buttonText;
    bool buttonShown = true;
    bool buttonEnabled = true;
    std::string message;
    bool messageShown = true;
    std::string statusIcon;
    bool statusShown = true;
    std::string messageColor;
};

} // namespace ostrel_test
