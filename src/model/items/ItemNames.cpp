/*
 * Asks the caller's predicate about each number from 1 up, so with R1 and R3 taken the result is
 * R2.
 */
#include "model/items/ItemNames.h"

#include <cstdint>

std::string nextItemName(const std::string& shortName, const std::function<bool(const std::string&)>& isTaken) {
    for (std::uint64_t n = 1;; ++n) {
        std::string candidate = shortName + std::to_string(n);
        if (!isTaken(candidate)) {
            return candidate;
        }
    }
}
