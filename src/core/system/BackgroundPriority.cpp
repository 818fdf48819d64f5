#include "core/system/BackgroundPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Ten steps of niceness: the scheduler then gives a thread at the window's priority about nine times the share of
// one of these, and wakes it ahead of them.
constexpr int kNicenessSteps = 10;

} // namespace

void lowerThisThreadBelowTheWindow() {
    // On Linux a thread's niceness is its own, set through its thread id.
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    if (errno != 0) {
        return;
    }
    setpriority(PRIO_PROCESS, thread, std::min(19, now + kNicenessSteps));
}
