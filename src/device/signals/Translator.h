#pragma once

#include "model/parameters/Parameter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

// A unit's signal tables, filled from the interface description of the build loaded onto it. Changed only on the
// unit's write thread while holding the parser's notification lock; the parse thread uses them under that lock.
class Translator {
public:
    struct RegisterTranslationItem {
        std::string name;
        // Its own parameter, apart from the one in parameters: the parse thread converts through this one.
        std::unique_ptr<ostrel::Parameter> parameter;
    };

    // Adds a signal of the given parameter type at its register address to all four tables.
    void addSignal(const std::string& name, const std::string& type, std::uint32_t address);
    void clear();

    std::optional<std::uint32_t> findAddress(const std::string& name) const;
    const RegisterTranslationItem* findItem(std::uint32_t address) const;
    ostrel::Parameter* findParameter(const std::string& name) const;
    bool empty() const { return addressesByName.empty(); }

    std::unordered_map<std::string, std::unique_ptr<ostrel::Parameter>> parameters;
    std::unordered_map<std::uint32_t, RegisterTranslationItem> itemsByAddress;
    std::unordered_map<std::string, std::uint32_t> addressesByName;
    std::unordered_map<std::uint32_t, std::string> namesByAddress;
};
