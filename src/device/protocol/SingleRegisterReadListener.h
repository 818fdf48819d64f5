#pragma once

#include "model/parameters/Register.h"

// Told of every valid read-back frame of a unit, on the parse thread with the parser's notification lock held.
class SingleRegisterReadListener {
public:
    virtual ~SingleRegisterReadListener() = default;
    virtual void registerRead(Register reg) = 0;
};
