#pragma once

// Told about communication errors of a unit.
class DeviceComErrorListener {
public:
    // 0 warning, 1 error, 2 (and any other) a register write the unit did not confirm in time.
    enum ComError : int { COM_WARNING = 0, COM_ERROR = 1, COM_WRITE_NOT_CONFIRMED = 2 };

    virtual ~DeviceComErrorListener() = default;
    virtual void comError(ComError code) = 0;
};
