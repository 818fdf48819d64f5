/*
 * Gives the welcome page a type of its own, adding nothing to TabBase.
 */
#pragma once

#include "ui/tabs/TabBase.h"

class WelcomeTab : public TabBase {
public:
    ~WelcomeTab() override = default;
};
