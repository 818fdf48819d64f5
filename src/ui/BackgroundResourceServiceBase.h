#pragma once

#include <string>

// Takes a log that a unit is recording and makes it a resource of its project once the unit has stopped.
class BackgroundResourceServiceBase {
public:
    // The log "projects", project, "log", log of the unit with that serial number.
    virtual void loadLogWhenDeviceStopped(std::string device, std::string project, std::string log) = 0;

protected:
    // Never destroyed through this interface: its owner destroys the concrete service.
    ~BackgroundResourceServiceBase() = default;
};
