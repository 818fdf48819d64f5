#pragma once

#include <string>
#include <unordered_map>

namespace ostrel_algo {

// The number stored under `key` in an item's attribute map, read from the text's leading number (trailing text
// ignored, so "2.5V" gives 2.5). `defaultValue` when the key is absent, the text has no leading number, or the
// number does not fit a double. Reads numbers the same way whatever the process locale.
double getDoubleConfig(const std::unordered_map<std::string, std::string>& attributes, const std::string& key,
                       double defaultValue);

} // namespace ostrel_algo
