#include "model/files/LeasedMapping.h"

#include <cerrno>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#if defined(__linux__)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/Logger.h"

#if defined(__linux__)

namespace {

// The signal the system sends when a lease is to be broken: a real-time one, which carries the file descriptor (a
// plain SIGIO would end the process by default). None of the studio's own code uses it.
int leaseSignal() {
    return SIGRTMIN + 6;
}

// Where the signal handler writes the descriptor of each lease to be broken; -1 before the first mapping.
std::atomic<int> noticeInput{-1};

extern "C" void onLeaseBreak(int, siginfo_t* info, void*) {
    const int saved = errno;
    const int fd = info->si_fd;
    const int input = noticeInput.load(std::memory_order_relaxed);
    if (input >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(input, &fd, sizeof fd);
    }
    errno = saved;
}

// The thread that copies a mapping in when its lease is to be broken: one runs while any mapping lives. Its notices
// come through the handler's pipe; `stop` wakes it to end.
struct Runner {
    std::thread thread;
    pid_t id = 0;
    int stop = -1; // an eventfd
};

} // namespace

// Every live mapping by its descriptor, the pipe and the runner; a process has one, made with its first mapping and
// never destroyed, so that a mapping going at the process's exit still finds it.
class LeasedMappingWatcher {
public:
    static LeasedMappingWatcher& instance() {
        static LeasedMappingWatcher* const watcher = new LeasedMappingWatcher();
        return *watcher;
    }

    std::mutex mutex;

    // Under the mutex: the handler and the pipe, set up once; false where the signal is someone else's.
    bool setUp() {
        if (notices_ >= 0) {
            return true;
        }
        if (failed_) {
            return false;
        }
        struct sigaction current {};
        if (sigaction(leaseSignal(), nullptr, &current) != 0 ||
            ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler != SIG_DFL)) {
            failed_ = true;
            return false;
        }
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            failed_ = true;
            return false;
        }
        noticeInput.store(ends[1], std::memory_order_relaxed);
        struct sigaction action {};
        action.sa_sigaction = onLeaseBreak;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        if (sigaction(leaseSignal(), &action, nullptr) != 0) {
            failed_ = true;
            return false;
        }
        notices_ = ends[0];
        return true;
    }

    // Under the mutex: the running thread's id, started if none runs; 0 when no thread can be had.
    pid_t runnerId() {
        if (runner_) {
            return runner_->id;
        }
        auto runner = std::make_unique<Runner>();
        runner->stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (runner->stop < 0) {
            return 0;
        }
        std::promise<pid_t> started;
        std::future<pid_t> id = started.get_future();
        try {
            runner->thread = std::thread([this, stop = runner->stop, &started] {
                started.set_value(::gettid());
                run(stop);
            });
        } catch (const std::system_error&) {
            ::close(runner->stop);
            return 0;
        }
        runner->id = id.get();
        runner_ = std::move(runner);
        return runner_->id;
    }

    void add(int fd, LeasedMapping* mapping) { mappings_[fd] = mapping; }

    // Under the mutex: forgets the mapping; the runner, taken out to be stopped outside the lock, when none is left.
    std::unique_ptr<Runner> remove(int fd) {
        mappings_.erase(fd);
        return mappings_.empty() ? std::move(runner_) : nullptr;
    }

    static void stop(std::unique_ptr<Runner> runner) {
        if (!runner) {
            return;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(runner->stop, &one, sizeof one);
        runner->thread.join();
        ::close(runner->stop);
    }

private:
    void run(int stop) {
        for (;;) {
            pollfd waiting[2] = {{notices_, POLLIN, 0}, {stop, POLLIN, 0}};
            if (::poll(waiting, 2, -1) < 0) {
                continue; // a signal came meanwhile
            }
            if ((waiting[1].revents & POLLIN) != 0) {
                return;
            }
            int fd = -1;
            while (::read(notices_, &fd, sizeof fd) == static_cast<ssize_t>(sizeof fd)) {
                handle(fd);
            }
        }
    }

    void handle(int fd) {
        std::lock_guard lock(mutex);
        const auto found = mappings_.find(fd);
        // A late notice for a mapping gone, or for a descriptor used anew by a mapping whose lease stands, is none.
        if (found == mappings_.end() || ::fcntl(fd, F_GETLEASE) == F_RDLCK) {
            return;
        }
        ostrel::log << ostrel::INFO << "A mapped log file is about to change: its contents are copied in first."
                    << std::endl;
        copyIn(*found->second);
    }

public:
    // Under the mutex.
    static bool copyIn(LeasedMapping& mapping);

private:
    std::map<int, LeasedMapping*> mappings_;
    std::unique_ptr<Runner> runner_;
    int notices_ = -1;
    bool failed_ = false;
};

std::shared_ptr<LeasedMapping> LeasedMapping::map(int fd, std::size_t size) {
    if (size == 0) {
        return nullptr;
    }
    LeasedMappingWatcher& watcher = LeasedMappingWatcher::instance();
    std::unique_ptr<Runner> idle;
    std::shared_ptr<LeasedMapping> mapping;
    {
        std::lock_guard lock(watcher.mutex);
        const pid_t runner = watcher.setUp() ? watcher.runnerId() : 0;
        if (runner != 0 && ::fcntl(fd, F_SETSIG, leaseSignal()) == 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
            // The notice goes to the runner, not to whichever thread the system picks (the window's, say).
            const f_owner_ex owner{F_OWNER_TID, runner};
            ::fcntl(fd, F_SETOWN_EX, &owner);
            struct stat status {};
            // The file as leased: nothing can shorten it from now on without telling.
            const bool same = ::fstat(fd, &status) == 0 && static_cast<std::size_t>(status.st_size) == size;
            void* base = same ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
            if (base != MAP_FAILED) {
                mapping.reset(new LeasedMapping(fd, static_cast<unsigned char*>(base), size));
                watcher.add(fd, mapping.get());
            } else {
                ::fcntl(fd, F_SETLEASE, F_UNLCK);
            }
        }
        if (!mapping) {
            idle = watcher.remove(-1);
        }
    }
    LeasedMappingWatcher::stop(std::move(idle));
    return mapping;
}

LeasedMapping::~LeasedMapping() {
    LeasedMappingWatcher& watcher = LeasedMappingWatcher::instance();
    std::unique_ptr<Runner> idle;
    {
        std::lock_guard lock(watcher.mutex);
        idle = watcher.remove(fd_);
        ::munmap(base_, size_);
        if (fd_ >= 0) {
            ::close(fd_); // lets go of the lease
        }
    }
    LeasedMappingWatcher::stop(std::move(idle));
}

bool LeasedMapping::copyIn() {
    std::lock_guard lock(LeasedMappingWatcher::instance().mutex);
    return LeasedMappingWatcher::copyIn(*this);
}

bool LeasedMappingWatcher::copyIn(LeasedMapping& mapping) {
    if (mapping.copied()) {
        return true;
    }
    void* copy = ::mmap(nullptr, mapping.size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy == MAP_FAILED) {
        ostrel::log << ostrel::ERROR
                    << "No memory to copy a mapped log file in before it changes: " << std::strerror(errno)
                    << std::endl;
        return false;
    }
    ::madvise(copy, mapping.size_, MADV_HUGEPAGE);
    // Read through the descriptor, not the mapping: a file cut short after all gives a short read, not a fault.
    auto* into = static_cast<unsigned char*>(copy);
    std::size_t done = 0;
    while (done < mapping.size_) {
        const ssize_t got = ::pread(mapping.fd_, into + done, mapping.size_ - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ostrel::log << ostrel::ERROR << "A mapped log file could not be read whole before it changed ("
                        << (got < 0 ? std::strerror(errno) : "it is shorter now")
                        << "); what could not be read shows as zeros." << std::endl;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    ::mprotect(copy, mapping.size_, PROT_READ);
    // In the mapping's place at the same addresses, in one step: a reader meanwhile reads the file or the copy.
    if (::mremap(copy, mapping.size_, mapping.size_, MREMAP_MAYMOVE | MREMAP_FIXED, mapping.base_) == MAP_FAILED) {
        ostrel::log << ostrel::ERROR << "A mapped log file could not be replaced by its copy: " << std::strerror(errno)
                    << std::endl;
        ::munmap(copy, mapping.size_);
        return false;
    }
    mapping.copied_.store(true, std::memory_order_release);
    // Nothing reads the file any more: the program waiting to change it may go on.
    LeasedMappingWatcher::instance().mappings_.erase(mapping.fd_);
    ::close(mapping.fd_);
    mapping.fd_ = -1;
    return true;
}

#else

std::shared_ptr<LeasedMapping> LeasedMapping::map(int, std::size_t) {
    return nullptr;
}

LeasedMapping::~LeasedMapping() = default;

bool LeasedMapping::copyIn() {
    return false;
}

#endif
