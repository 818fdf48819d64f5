#pragma once

#include <string>

#include "ui/widgets/ButtonWidget.h"

// A button showing a text. Its enabled look differs from its disabled look, so it must restyle in both.
class TextButtonWidget : public ButtonWidget {
public:
    ~TextButtonWidget() override = default;
    void enable() override = 0;
    void disable() override = 0;
    virtual void setText(const std::string& text) = 0;
};
