#include "model/sources/ReadingAllowance.h"

namespace ostrel {

bool ReadingAllowance::has(std::size_t bytes) {
    if (ended || bytes > left) {
        ended = true;
        return false;
    }
    return true;
}

bool ReadingAllowance::take(std::size_t bytes) {
    if (!has(bytes)) {
        return false;
    }
    left -= bytes;
    return true;
}

} // namespace ostrel
