#pragma once

#include "model/resources/Design.h"

// A circuit sheet. `is_main` is kept only to be written back as read.
class Circuit : public Design {
public:
    ~Circuit() override = default;

    bool is_main = false;
};
