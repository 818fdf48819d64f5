#pragma once

#include <string>

#include "core/Logger.h"

// Why an operation on a project's files was refused, in words for the user, and the level its log line takes; no text
// when it was not refused.
struct Refusal {
    std::string text;
    ostrel::LogLevel level = ostrel::ERROR;

    bool refused() const { return !text.empty(); }
    // Logs the refusal at its level and hands its text to `told`, when given.
    void tell(std::string* told) const {
        ostrel::log << level << text << std::endl;
        if (told != nullptr) {
            *told = text;
        }
    }
};
