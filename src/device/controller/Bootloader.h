#pragma once

#include <string>

// Streams a device image into a unit; pumped from the unit's write thread.
class Bootloader {
public:
    virtual ~Bootloader() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool started() = 0;
    virtual double getProgress() = 0;
    virtual bool bootFinished() = 0;
    virtual void periodicTask() = 0;
    virtual void setBinaryUrl(const std::string& url) = 0;
    // True when the last boot ended early because the image could not be delivered; getError says why.
    virtual bool failed() { return false; }
    virtual std::string getError() { return {}; }
};
