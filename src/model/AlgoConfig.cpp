#include "model/AlgoConfig.h"

#include <cerrno>

#include "core/NumberText.h"

namespace ostrel_algo {

double getDoubleConfig(const std::unordered_map<std::string, std::string>& attributes, const std::string& key,
                       double defaultValue) {
    const auto it = attributes.find(key);
    if (it == attributes.end()) {
        return defaultValue;
    }
    const char* begin = it->second.c_str();
    char* end = nullptr;
    errno = 0;
    // Design files always write a point, whatever decimal separator the user's locale has.
    const double value = ostrel::number_text::cStrtod(begin, &end);
    if (end == begin || errno == ERANGE) {
        return defaultValue;
    }
    return value;
}

} // namespace ostrel_algo
