#pragma once

#include <cstdint>
#include <string>

// The state of one unit as the explorer, the control bar and the device screens show it.
struct HILDeviceStateDTO {
    // 0 idle, 1 booting, 2 ready, 3 paused, 4 running. The unit controller never reports 3.
    std::int32_t state = 0;
    // Boot progress, 0 to 1.
    double progress = 0.0;
    std::string serialNumber;
    // Seconds the unit has run.
    double elapsedTime = 0.0;
    bool scopeRunning = false;
    // (last captured time - first captured time) / capture duration; 0 without a capture.
    double scopeProgress = 0.0;
    bool logging = false;
    // The link to the unit broke (unplugged, or its bridge stopped answering): the host reaches it no more, state is
    // 0 and stays so, and any recording was closed. Screens show the unit as lost, under its name, until discovery
    // takes it out or gives it a fresh link (a new unit record).
    bool lost = false;
    // Why writes to the unit went unconfirmed since its run started (or its image was booted), written for the user;
    // empty when it confirmed them all.
    std::string writeFault;
    // Register writes the unit did not confirm since its controller was made; read with writeFault, in one look.
    std::uint64_t unconfirmedWrites = 0;
};
