/*
 * Decides, frame by frame, whether the watched slot has crossed the trigger level. Each scan first
 * primes on a value strictly beyond the level on one side and fires on a later value strictly
 * beyond it on the other; a value equal to the level does neither.
 */
#include "device/signals/ScopeTrigger.h"

namespace {

// Compares a with b in the trigger's signedness: negative, zero or positive.
int compareRaw(std::uint32_t a, std::uint32_t b, bool isSigned) {
    if (isSigned) {
        // As signed numbers 0xFFFFFFFF is -1 and lies below 1; unsigned it would lie above.
        const auto sa = static_cast<std::int32_t>(a);
        const auto sb = static_cast<std::int32_t>(b);
        return sa < sb ? -1 : (sa > sb ? 1 : 0);
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool slotValue(const std::vector<Register>& registers, const ScopeTrigger& trigger, std::uint32_t& value) {
    // The sign is tested before the cast, which would turn a negative slot into a huge index. A
    // frame too short for the slot neither primes nor fires.
    if (trigger.slot < 0 || static_cast<std::size_t>(trigger.slot) >= registers.size()) {
        return false;
    }
    value = registers[static_cast<std::size_t>(trigger.slot)].value;
    return true;
}

} // namespace

bool ScopeTrigger::rawRisingTriggerScan(const std::vector<Register>& registers, ScopeTrigger* trigger) {
    std::uint32_t value = 0;
    if (!slotValue(registers, *trigger, value)) {
        return false;
    }
    const int order = compareRaw(value, trigger->level, trigger->isSigned);
    // With level 100, the values 120, 90, 100, 101 give: no effect, primed, no effect, fired.
    if (trigger->primed && order > 0) {
        return true;
    }
    if (order < 0) {
        trigger->primed = true;
    }
    return false;
}

bool ScopeTrigger::rawFallingTriggerScan(const std::vector<Register>& registers, ScopeTrigger* trigger) {
    std::uint32_t value = 0;
    if (!slotValue(registers, *trigger, value)) {
        return false;
    }
    const int order = compareRaw(value, trigger->level, trigger->isSigned);
    if (trigger->primed && order < 0) {
        return true;
    }
    if (order > 0) {
        trigger->primed = true;
    }
    return false;
}
