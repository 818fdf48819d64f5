/*
 * Counts the processors in the affinity mask, falling back to 1 when the mask cannot be read.
 */
#include "core/system/UsableProcessors.h"

#include <sched.h>

unsigned usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1u;
}
