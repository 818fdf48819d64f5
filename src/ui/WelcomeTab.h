/*
 * Gives the welcome page its own type, adding nothing to TabBase.
 */
#pragma once

#include "ui/TabBase.h"

class WelcomeTab : public TabBase {
public:
    ~WelcomeTab() override = default;
};
