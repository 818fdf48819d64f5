#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace build_service {

// How many registers a signal of a parameter type occupies, and the raw register values of a value written as text.
// Covers the typed-parameter kinds the interface description uses; the encoding is the unit's fixed-point form.
class RegisterEncoding {
public:
    static bool isKnownType(const std::string& type);
    static std::uint32_t registerCount(const std::string& type);
    // One raw value per register; nullopt when the text is no value of the type (out of range or not a number).
    static std::optional<std::vector<std::uint32_t>> encode(const std::string& type, const std::string& text);
    // A value that every kind accepts, for parameters the design leaves empty.
    static std::string neutralDefault(const std::string& type);
};

} // namespace build_service
