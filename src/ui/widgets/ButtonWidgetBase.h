#pragma once

#include "ui/widgets/ButtonWidget.h"

// The plain button base: a ButtonWidget with nothing added, for buttons that need no look of their own.
class ButtonWidgetBase : public ButtonWidget {
public:
    ~ButtonWidgetBase() override = default;
};
