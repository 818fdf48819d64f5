#pragma once

#include "app/resources/Design.h"

// A circuit sheet of a project.
class Circuit : public Design {
public:
    using Design::Design;

    bool is_main = false;
};
