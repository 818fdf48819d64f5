#pragma once

#include <string>

// The five resource kinds; each is also the name of its folder inside a project. Compared case-sensitively.
namespace resource_kind {
inline constexpr const char* CIRCUIT = "circuit";
inline constexpr const char* CONFIGURATION = "configuration";
inline constexpr const char* MONITOR = "monitor";
inline constexpr const char* LOGSETUP = "logsetup";
inline constexpr const char* LOG = "log";

// File extension (without the dot) of a kind's files: "oslog" for logs, "yml" for every other kind.
inline std::string extensionOf(const std::string& kind) {
    return kind == LOG ? "oslog" : "yml";
}
} // namespace resource_kind
