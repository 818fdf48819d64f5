#pragma once

// A unit's data application: it chooses the unit's read list and turns its samples into buffers, captures and logs.
// Only what the registered unit needs to own one is declared here; the application itself builds on this.
class HILDeviceDataApplication {
public:
    virtual ~HILDeviceDataApplication() = default;
};
