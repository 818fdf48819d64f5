#pragma once

#include <string>

#include "ui/widgets/ButtonWidget.h"

// A button showing a theme icon.
class IconButtonWidget : public ButtonWidget {
public:
    ~IconButtonWidget() override = default;
    virtual void setIcon(const std::string& name) = 0;
    // The icon name last set.
    virtual std::string getIcon() = 0;
};
