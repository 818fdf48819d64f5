#pragma once

#include "model/parameters/Register.h"

#include <vector>

// Told about communication errors of a unit.
class DeviceComErrorListener {
public:
    // 0 warning, 1 error, 2 (and any other) a register write the unit did not confirm in time.
    enum ComError : int { COM_WARNING = 0, COM_ERROR = 1, COM_WRITE_NOT_CONFIRMED = 2 };

    virtual ~DeviceComErrorListener() = default;
    virtual void comError(ComError code) = 0;
    // Writes the unit did not read back in time, found in one check, in the order they were written; a listener that
    // does not care which writes hears of each as error 2.
    virtual void writesNotConfirmed(const std::vector<Register>& writes) {
        for (std::size_t i = 0; i < writes.size(); ++i) {
            comError(COM_WRITE_NOT_CONFIRMED);
        }
    }
};
