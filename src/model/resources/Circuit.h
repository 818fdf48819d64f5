#pragma once

#include "model/resources/Design.h"

// A circuit sheet. `is_main` marks the circuit a Build makes where several could be (see ProjectSpecFactory); it is
// written back as read.
class Circuit : public Design {
public:
    ~Circuit() override = default;

    bool is_main = false;
};
