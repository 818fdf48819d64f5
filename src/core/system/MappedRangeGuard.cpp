#include "core/system/MappedRangeGuard.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Pages = MappedRangeGuard::Pages;

// More ranges than the studio ever maps at once (one per log on show).
constexpr int kPlaces = 256;
constexpr std::uintptr_t kNowhere = ~std::uintptr_t{0};

// A place in the table. Its range is written under `writing` and read by the handler without a lock: the version is
// odd while the range is being written, so that the handler never takes the start of one range with the end of
// another.
struct Place {
    std::atomic<std::uint64_t> version{0};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0}; // 0: the place is free
    std::atomic<int> notices{-1};
    std::atomic<int> word{0};
    std::atomic<int> pages{static_cast<int>(Pages::File)};
    std::atomic<std::uintptr_t> failedAt{kNowhere};
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free && std::atomic<std::uintptr_t>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "the handler reads the table without a lock");

Place places[kPlaces];
std::mutex writing;
bool installed = false; // under `writing`
// What the process did with a bus error before the guard: what one outside every range still meets.
struct sigaction before {};

struct Range {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    int notices = -1;
    int word = 0;
};

// The place's range as a whole; false when it is free or being written.
bool rangeOf(const Place& place, Range& range) {
    for (int tries = 0; tries < 64; ++tries) {
        const std::uint64_t version = place.version.load();
        if ((version & 1) != 0) {
            continue;
        }
        range.begin = place.begin.load();
        range.end = place.end.load();
        range.notices = place.notices.load();
        range.word = place.word.load();
        if (place.version.load() == version) {
            return range.end != 0;
        }
    }
    return false;
}

template <typename Write> void rewrite(Place& place, Write write) {
    place.version.fetch_add(1);
    write();
    place.version.fetch_add(1);
}

extern "C" void onBusError(int, siginfo_t* info, void*) {
    const int saved = errno;
    // Only a fault the system raised at an address can be a range's; one sent by a program is never.
    if (info != nullptr && info->si_code > 0) {
        const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
        for (Place& place : places) {
            Range range;
            if (!rangeOf(place, range) || at < range.begin || at >= range.end) {
                continue;
            }
            int was = static_cast<int>(Pages::File);
            place.pages.compare_exchange_strong(was, static_cast<int>(Pages::Failed));
            if (was == static_cast<int>(Pages::Settling) ||
                (was == static_cast<int>(Pages::Settled) && info->si_code == BUS_ADRERR)) {
                // The file's page failed as the owner's own pages came in: the read is made again, and finds them.
                errno = saved;
                return;
            }
            if (was == static_cast<int>(Pages::Settled)) {
                break; // the owner's own memory failed (a hardware error): not the guard's
            }
            std::uintptr_t unset = kNowhere;
            place.failedAt.compare_exchange_strong(unset, at - range.begin);
            // The system call itself, which nothing between could make unsafe here: zeros over the whole range in one
            // step, the read then made again on them.
            if (::syscall(SYS_mmap, range.begin, range.end - range.begin, PROT_READ,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == -1) {
                break;
            }
            [[maybe_unused]] const ssize_t written = ::write(range.notices, &range.word, sizeof range.word);
            errno = saved;
            return;
        }
    }
    // Not a range's: as without the guard. A fault comes again once the handler returns, and meets what was there
    // before; a signal sent is sent again.
    ::sigaction(SIGBUS, &before, nullptr);
    if (info == nullptr || info->si_code <= 0) {
        ::raise(SIGBUS);
    }
    errno = saved;
}

} // namespace

bool MappedRangeGuard::install() {
    std::lock_guard lock(writing);
    if (installed) {
        return true;
    }
    if (::sigaction(SIGBUS, nullptr, &before) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    installed = ::sigaction(SIGBUS, &action, nullptr) == 0;
    return installed;
}

std::optional<int> MappedRangeGuard::guard(const void* base, std::size_t size, int notices, int word) {
    std::lock_guard lock(writing);
    for (int i = 0; i < kPlaces; ++i) {
        Place& place = places[i];
        if (place.end.load() != 0) {
            continue;
        }
        rewrite(place, [&] {
            place.pages.store(static_cast<int>(Pages::File));
            place.failedAt.store(kNowhere);
            place.notices.store(notices);
            place.word.store(word);
            place.begin.store(reinterpret_cast<std::uintptr_t>(base));
            place.end.store(reinterpret_cast<std::uintptr_t>(base) + size);
        });
        return i;
    }
    return std::nullopt;
}

void MappedRangeGuard::release(int place) {
    std::lock_guard lock(writing);
    rewrite(places[place], [&] {
        places[place].end.store(0);
        places[place].begin.store(0);
    });
}

MappedRangeGuard::Pages MappedRangeGuard::pages(int place) {
    return static_cast<Pages>(places[place].pages.load());
}

std::size_t MappedRangeGuard::failedAt(int place) {
    const std::uintptr_t at = places[place].failedAt.load();
    return at == kNowhere ? 0 : static_cast<std::size_t>(at);
}

bool MappedRangeGuard::settle(int place) {
    int was = static_cast<int>(Pages::File);
    return places[place].pages.compare_exchange_strong(was, static_cast<int>(Pages::Settling));
}

void MappedRangeGuard::unsettle(int place) {
    int was = static_cast<int>(Pages::Settling);
    places[place].pages.compare_exchange_strong(was, static_cast<int>(Pages::File));
}

void MappedRangeGuard::settled(int place) {
    int was = static_cast<int>(Pages::File);
    if (!places[place].pages.compare_exchange_strong(was, static_cast<int>(Pages::Settled))) {
        was = static_cast<int>(Pages::Settling);
        places[place].pages.compare_exchange_strong(was, static_cast<int>(Pages::Settled));
    }
}
