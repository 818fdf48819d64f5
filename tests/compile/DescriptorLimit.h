#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <stdexcept>

namespace ostrel_test {

// The undefined-behaviour checker (built with the address checker) probes memory through a pipe of its own: with no
// descriptor left at all, it takes sound objects for broken ones. A test that leaves none passes over that case in
// such a build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool checkersNeedDescriptors = true;
#else
inline constexpr bool checkersNeedDescriptors = false;
#endif

// Lowers the whole process's limit of open descriptors so that exactly `spare` more can be opened from now on, and
// puts the limit back when it goes. The system hands out the lowest free number and refuses one at or above the
// limit, so the limit is set just above the `spare` lowest free numbers.
class DescriptorLimit {
public:
    explicit DescriptorLimit(int spare) {
        if (::getrlimit(RLIMIT_NOFILE, &saved) != 0) {
            throw std::runtime_error("cannot read the descriptor limit");
        }
        // The `spare + 1`-th lowest free number: below it exactly `spare` numbers are free.
        int limit = 0;
        for (int free = 0;; ++limit) {
            if (::fcntl(limit, F_GETFD) < 0) {
                if (free == spare) {
                    break;
                }
                ++free;
            }
        }
        rlimit lowered = saved;
        lowered.rlim_cur = static_cast<rlim_t>(limit);
        if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) {
            throw std::runtime_error("cannot lower the descriptor limit");
        }
    }

    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved); }

    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit saved{};
};

} // namespace ostrel_test
