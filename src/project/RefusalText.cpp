/*
 * Builds the text pieces that refusals share: quoted names with control bytes made visible, a log
 * line paired with an optional copy for the caller, and the read-only sentence.
 */
#include "project/RefusalText.h"

#include <cstdio>

std::string quotedName(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative
        // and count as control characters.
        if (byte < 0x20 || byte == 0x7f) {
            // Four characters and the closing NUL: a tab becomes \x09.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string resourceNameOf(const std::vector<std::string>& segments) {
    return quotedName(segments.empty() ? std::string() : segments.back());
}

void logRefusal(const std::string& message, std::string* refusal, ostrel::LogLevel level) {
    ostrel::log << level << message << std::endl;
    if (refusal != nullptr) {
        *refusal = message;
    }
}

std::string readOnlyRefusal(const std::string& action, std::string_view projectName) {
    return action + ": the project " + quotedName(projectName) +
           " was opened read-only, as its folder cannot be written. Nothing was changed.";
}
