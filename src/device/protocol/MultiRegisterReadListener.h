#pragma once

#include "model/parameters/Register.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A run of sample frames of one read list, decoded in one go: slot s of frame f is column(s)[f], at the slot's
// address addresses[s]. Frames are in stream order.
struct RegisterBatch {
    const std::uint32_t* addresses = nullptr;
    std::size_t slots = 0;
    std::size_t frames = 0;
    const std::uint32_t* values = nullptr;
    std::size_t columnStride = 0;

    const std::uint32_t* column(std::size_t slot) const { return values + slot * columnStride; }
    std::uint32_t value(std::size_t frame, std::size_t slot) const { return values[slot * columnStride + frame]; }
    // Frame f as registers, in slot order.
    void frame(std::size_t f, std::vector<Register>& out) const {
        out.resize(slots);
        for (std::size_t s = 0; s < slots; ++s) {
            out[s] = Register{addresses[s], value(f, s)};
        }
    }
};

// Told of every valid sample frame of a unit's current read list (one register per slot, slot order), on the parse
// thread with the parser's notification lock held.
//
// A listener that accepts batches is handed the frames of a parse pass in runs; the parser asks before each pass.
// One that does not (the default) is told frame by frame. A listener that may change the read list while it is told
// of a frame must not accept batches then, so that no frame after the change is decoded against the old list.
class MultiRegisterReadListener {
public:
    virtual ~MultiRegisterReadListener() = default;
    virtual void registersRead(const std::vector<Register>& registers) = 0;

    virtual bool acceptsBatches() { return false; }
    // Frame by frame through registersRead, unless overridden.
    virtual void registersReadBatch(const RegisterBatch& batch) {
        std::vector<Register> registers;
        for (std::size_t f = 0; f < batch.frames; ++f) {
            batch.frame(f, registers);
            registersRead(registers);
        }
    }
};
