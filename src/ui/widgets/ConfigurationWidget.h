#pragma once

#include <functional>
#include <string>

#include "ui/UIShowable.h"

class ConfigurationWidget : public UIShowable {
public:
    ~ConfigurationWidget() override = default;
};

// A settings row: a title, a hosted widget, an optional button, a message line and a status icon.
class ConfigurationWidgetBase : public ConfigurationWidget {
public:
    ~ConfigurationWidgetBase() override = default;
    virtual void bindButtonClick(const std::function<void()>& callback) = 0;
    virtual void setButtonText(const std::string& text) = 0;
    virtual void hideButton() = 0;
    virtual void showButton() = 0;
    virtual void enableButton() = 0;
    virtual void disableButton() = 0;
    virtual void setMessage(const std::string& message) = 0;
    virtual void hideMessage() = 0;
    virtual void showMessage() = 0;
    virtual void setStatusIcon(const std::string& icon) = 0;
    virtual void hideStatus() = 0;
    virtual void showStatus() = 0;
    // Takes a theme colour name.
    virtual void setMessageColor(const std::string& colourName) = 0;
};
