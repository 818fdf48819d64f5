#pragma once

#include "model/resources/Design.h"

// A dashboard of monitor widgets.
class Monitor : public Design {
public:
    ~Monitor() override = default;
};
