#include "model/AlgoConfig.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace ostrel_algo {

namespace {

// The toolkit switches the process to the user's locale, where the decimal point may be a comma; design files
// always write a point.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

double getDoubleConfig(const std::unordered_map<std::string, std::string>& attributes, const std::string& key,
                       double defaultValue) {
    const auto it = attributes.find(key);
    if (it == attributes.end()) {
        return defaultValue;
    }
    const char* begin = it->second.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(begin, &end, cLocale());
    if (end == begin || errno == ERANGE) {
        return defaultValue;
    }
    return value;
}

} // namespace ostrel_algo
