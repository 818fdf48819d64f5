#pragma once

#include "ui/UIShowable.h"

// The arrangement of the main window's content: explorer, control bar and tab area.
class MainLayout : public UIShowable {
public:
    ~MainLayout() override = default;
};
