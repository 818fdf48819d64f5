#pragma once

#include "app/resources/Design.h"

// A dashboard of monitor widgets.
class Monitor : public Design {
public:
    ~Monitor() override = default;
};
