#pragma once

#include "model/parameters/Register.h"

#include <cstdint>
#include <vector>

// The scope trigger of a unit's read list: watches one slot's raw register value for an edge through a raw level.
// An edge fires only after the value has been on the other side of the level since the trigger was armed. Values
// and level are compared with one signedness, that of the trigger signal's register, so that a signed signal
// crossing between negative and non-negative values fires as well.
struct ScopeTrigger {
    using Scan = bool (*)(const std::vector<Register>&, ScopeTrigger*);

    bool enabled = false;
    bool fired = false;
    std::int32_t slot = 0;
    // The level as a raw register value.
    std::uint32_t level = 0;
    bool primed = false;
    Scan scan = nullptr;
    // Non-zero while a capture waits for its trigger.
    std::int32_t capturing = 0;
    // The trigger signal's register holds a signed number.
    bool isSigned = false;

    static bool rawRisingTriggerScan(const std::vector<Register>& registers, ScopeTrigger* trigger);
    static bool rawFallingTriggerScan(const std::vector<Register>& registers, ScopeTrigger* trigger);
};
