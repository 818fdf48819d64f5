#pragma once

#include "model/parameters/Register.h"

// Told about communication errors of a unit.
class DeviceComErrorListener {
public:
    // 0 warning, 1 error, 2 (and any other) a register write the unit did not confirm in time.
    enum ComError : int { COM_WARNING = 0, COM_ERROR = 1, COM_WRITE_NOT_CONFIRMED = 2 };

    virtual ~DeviceComErrorListener() = default;
    virtual void comError(ComError code) = 0;
    // A write the unit did not read back in time, with what was written; a listener that does not care which
    // write hears of it as error 2.
    virtual void writeNotConfirmed(const Register& /*reg*/) { comError(COM_WRITE_NOT_CONFIRMED); }
};
