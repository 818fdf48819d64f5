#pragma once

#include "model/parameters/Register.h"

#include <vector>

// Told of every valid sample frame of a unit's current read list (one register per slot, slot order), on the parse
// thread with the parser's notification lock held.
class MultiRegisterReadListener {
public:
    virtual ~MultiRegisterReadListener() = default;
    virtual void registersRead(const std::vector<Register>& registers) = 0;
};
