/*
 * Contract for a field whose text can be read and replaced, and which can be switched off and on.
 */
#pragma once

#include <string>

#include "ui/UIShowable.h"

// A one-line text field.
class TextEntryWidget : public UIShowable {
public:
    ~TextEntryWidget() override = default;
    virtual void setText(const std::string& text) = 0;
    virtual std::string getText() = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
};
