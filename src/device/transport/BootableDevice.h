#pragma once

// A unit with a boot line.
class BootableDevice {
public:
    virtual ~BootableDevice() = default;
    virtual void startBoot() = 0;
    virtual void endBoot() = 0;
};
