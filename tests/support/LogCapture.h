#pragma once

#include <sstream>
#include <string>

#include "app/Logger.h"

namespace ostrel_test {

// Collects what the global logger prints while it lives, at the given threshold; restores the logger afterwards.
class LogCapture {
public:
    explicit LogCapture(int threshold = ostrel::DEBUG) : saved_(ostrel::log.threshold()) {
        ostrel::log.setThreshold(threshold);
        ostrel::log.setOutput(&out_);
    }
    ~LogCapture() {
        ostrel::log.setOutput(nullptr);
        ostrel::log.setThreshold(saved_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return out_.str(); }
    bool contains(const std::string& piece) const { return text().find(piece) != std::string::npos; }

private:
    int saved_;
    std::ostringstream out_;
};

} // namespace ostrel_test
