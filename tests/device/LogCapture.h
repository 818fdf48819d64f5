#pragma once

#include "app/Logger.h"

#include <sstream>
#include <string>

namespace ostrel_test {

// Captures what the global logger prints while it lives, at the given threshold.
class LogCapture {
public:
    explicit LogCapture(int threshold = ostrel::PEEK) : saved_(ostrel::log.threshold()) {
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
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    int saved_;
    std::ostringstream out_;
};

} // namespace ostrel_test
