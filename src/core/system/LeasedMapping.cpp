#include "core/system/LeasedMapping.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "core/Logger.h"
#include "core/NumberText.h"
#include "core/SystemErrorText.h"
#include "core/files/ReadableFile.h"
#include "core/system/MappedRangeGuard.h"
#include "core/system/MemoryHeadroom.h"

namespace {

using Clock = std::chrono::steady_clock;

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

// Whether every change to a file on this file system passes through the open file that holds the lease, and so breaks
// the lease before it is made: local disks and memory. A file on FUSE (sshfs, rclone), NFS, CIFS, 9p or virtiofs can
// be changed by the server or the host behind the system's back, with no notice; an overlay's file is leased on the
// overlay while its pages are its layer's, which change through the layer without breaking it; and a lease on a file
// system not named here is not trusted to be told of every change.
bool changesBreakLeases(int fd) {
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0) {
        return false;
    }
    switch (static_cast<std::uint32_t>(system.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
}

// How long the system holds a program back for a lease to be let go, before it breaks the lease itself: a mapping is
// made only where that leaves the mapping time to let go in good order.
constexpr std::chrono::seconds kLeastBreakTime{5};

std::chrono::seconds leaseBreakTime() {
    // Read as every system file is: only a regular file, never waiting on it.
    ReadableFile file("/proc/sys/fs/lease-break-time");
    std::string text;
    long seconds = 0;
    if (!file.isOpen() || !file.readAll(text, 64)) {
        return std::chrono::seconds(0);
    }
    std::istringstream in(text);
    return in >> seconds ? std::chrono::seconds(seconds) : std::chrono::seconds(0);
}

// The copy is read in steps, between which it looks whether it is still wanted and still in time: small enough that
// one read from a slow disk does not run far past its patience.
constexpr std::size_t kCopyStep = std::size_t{256} << 10;
// How long a copy goes before its pace so far tells whether it can end in time.
constexpr std::chrono::milliseconds kCopyPaceAfter{50};
// What a copy must leave of the memory the process may take, for everything else the process does meanwhile.
constexpr std::uint64_t kCopyMargin = std::uint64_t{64} << 20;
// Faster than any copy into fresh memory measured on these machines (0.3-1 GB/s): a file larger than its patience
// covers at this rate is not worth the attempt, and the waiting program is let go at once.
constexpr double kFastestCopyBytesPerSecond = 4e9;
// How long the reader thread may take to come to a lost mapping before the mapping's own thread replaces its pages.
constexpr std::chrono::milliseconds kReaderPatience{500};

std::atomic<std::int64_t> copyPatienceMilliseconds{400};

std::string secondsText(std::chrono::milliseconds span) {
    return ostrel::number_text::shortest(static_cast<double>(span.count()) / 1000.0) + " s";
}

// The thread that lets mappings go when their leases are to be broken: one runs while any mapping holds a lease. Its
// notices come through the handler's pipe; `stop` wakes it to end.
struct Runner {
    std::thread thread;
    pid_t id = 0;
    int stop = -1; // an eventfd
};

} // namespace

// What a mapping shares with the thread that lets it go: the addresses, the lease and what its watchers are told.
struct LeasedMapping::Region {
    Region(int fd, unsigned char* base, std::size_t size, int place)
        : key(fd), base(base), size(size), place(place), descriptor(fd) {}
    ~Region() {
        // No longer the guard's before the addresses are free for anything else.
        MappedRangeGuard::release(place);
        ::munmap(base, size);
        letGoLocked();
        closeLocked();
    }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    // Under the mutex: the lease itself let go, whatever other descriptors of the open file live on (the reader's own,
    // one a child process inherited): closing this one alone would let nothing go while they do.
    void letGoLocked() {
        if (leased && descriptor >= 0) {
            ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
            leased = false;
        }
    }

    // Under the mutex: the file closed, once nothing at the addresses is the file's; the file's space comes back
    // when it was removed, whatever the mapping's owners still hold.
    void closeLocked() {
        if (descriptor >= 0) {
            ::close(descriptor);
            descriptor = -1;
        }
    }

    // The system's reason why the file cannot be read in [offset, offset + length) ("Input/output error"), asked by
    // reading it through the descriptor; none when that read succeeds or the file is closed. Not under the mutex: the
    // read may take as long as the disk does.
    std::string readFailure(std::size_t offset, std::size_t length) {
        int copy = -1;
        {
            std::lock_guard lock(mutex);
            if (descriptor >= 0) {
                copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
            }
        }
        if (copy < 0) {
            return {};
        }
        std::vector<unsigned char> bytes(std::min<std::size_t>(std::max<std::size_t>(length, 1), kCopyStep));
        std::string why;
        for (std::size_t at = offset, end = std::min(size, offset + std::max<std::size_t>(length, 1)); at < end;) {
            const ssize_t got = ::pread(copy, bytes.data(), std::min(bytes.size(), end - at), static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                why = got < 0 ? ostrel::system_error_text::reasonOf(errno) : std::string();
                break;
            }
            at += static_cast<std::size_t>(got);
        }
        ::close(copy);
        return why;
    }

    // Whether the page cache holds every page of [offset, offset + length), read to the end (a page under a read not
    // done yet is not).
    bool inMemory(std::size_t offset, std::size_t length) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t from = offset / page * page;
        const std::size_t to = std::min(size, offset + length);
        if (from >= to) {
            return true;
        }
        std::vector<unsigned char> held((to - from + page - 1) / page);
        return ::mincore(base + from, to - from, held.data()) == 0 &&
               std::all_of(held.begin(), held.end(), [](unsigned char in) { return (in & 1) != 0; });
    }

    // Reads the file's pages in [offset, offset + length) into the page cache through a mapping of their own, not the
    // shown one; false where that cannot be done. Not under the mutex: the read takes as long as the disk does.
    bool prefetch(std::size_t offset, std::size_t length) {
#if defined(MADV_POPULATE_READ)
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t from = offset / page * page;
        const std::size_t to = std::min(size, offset + length);
        if (from >= to) {
            return true;
        }
        int copy = -1;
        {
            std::lock_guard lock(mutex);
            if (descriptor >= 0) {
                copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
            }
        }
        if (copy < 0) {
            return false;
        }
        // The piece alone is read, in large reads; nothing around it, so that what is under way from a slow disk (which
        // a program cutting the file waits for too) stays as short as the piece.
        ::posix_fadvise(copy, static_cast<off_t>(from), static_cast<off_t>(to - from), POSIX_FADV_WILLNEED);
        void* scratch = ::mmap(nullptr, to - from, PROT_READ, MAP_PRIVATE, copy, static_cast<off_t>(from));
        ::close(copy);
        if (scratch == MAP_FAILED) {
            return false;
        }
        ::madvise(scratch, to - from, MADV_RANDOM);
        // Never touched: a page that cannot be read fails the request, not the process.
        const bool read = ::madvise(scratch, to - from, MADV_POPULATE_READ) == 0;
        ::munmap(scratch, to - from);
        return read;
#else
        (void)offset;
        (void)length;
        return false;
#endif
    }

    // Why the file is unreadable: the system's reason where a read failed, asked again.
    std::string failureReason() {
        std::string why = readFailure(MappedRangeGuard::failedAt(place), 1);
        if (why.empty()) {
            std::lock_guard lock(mutex);
            why = losing.load() && !reason.empty() ? reason : "the system did not say why";
        }
        return why;
    }

    // Pages of zeros in the file's place, at the same addresses, so that nothing reads the file any more; the mapping
    // is lost from then on. Waits for the holds on the pages to end (see LeasedMapping::Hold), so that a read under
    // way never reaches the zeros, which on some kernels cost memory of their own to read. The file's pages are
    // dropped first, which runs beside the process's other threads; the replacement itself, which stops every thread
    // that maps memory meanwhile, then has nothing left to drop.
    void replace() {
        std::unique_lock held(pages);
        {
            std::lock_guard lock(mutex);
            if (replaced) {
                return;
            }
        }
        // After a failed read the guard's zeros are there already, and may be read meanwhile: left as they are.
        const bool zeros = MappedRangeGuard::pages(place) == MappedRangeGuard::Pages::Failed;
        if (!zeros) {
            ::madvise(base, size, MADV_DONTNEED);
        }
        std::lock_guard lock(mutex);
        if (replaced) {
            return;
        }
        if (!zeros && ::mmap(base, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
            // The lease is kept: the waiting program waits for the system to break it, as it would for a stalled
            // process.
            ostrel::log << ostrel::ERROR
                        << "A mapped log file could not be let go: " << ostrel::system_error_text::reasonOf(errno)
                        << std::endl;
            return;
        }
        replaced = true;
        MappedRangeGuard::settled(place);
        state.store(State::Lost, std::memory_order_release);
        settled.notify_all();
    }

    // Tells every watcher, once, that the bytes are being lost; not under the mutex.
    void tell() {
        std::map<std::uint64_t, std::function<void()>> telling;
        {
            std::lock_guard lock(mutex);
            if (told || !losing.load()) {
                return;
            }
            told = true;
            telling.swap(watchers);
        }
        for (auto& [id, watcher] : telling) {
            watcher();
        }
        std::lock_guard lock(mutex);
        heard = true;
        settled.notify_all();
    }

    const int key; // the descriptor the mapping was made with: its place among the watched ones
    unsigned char* const base;
    const std::size_t size;
    const int place; // in MappedRangeGuard's table
    std::atomic<State> state{State::Mapped};
    std::atomic<bool> unwanted{false}; // the mapping is gone: nothing more is done for it
    std::atomic<bool> losing{false};   // the bytes are given up: no new hold, watchers told, then the pages replaced

    std::shared_mutex pages; // held shared by a read over the pages, alone by their replacement
    std::mutex mutex;
    std::condition_variable settled; // the watchers were told, the pages replaced, or the mapping is unwanted
    int descriptor;                  // `key` while open; -1 once closed
    bool leased = true;              // the descriptor holds the lease
    bool replaced = false;           // nothing at the addresses is the file's any more
    bool told = false;
    bool heard = false; // every watcher told has returned
    std::string reason;
    std::map<std::uint64_t, std::function<void()>> watchers;
    std::uint64_t nextWatch = 1;
};

// Every mapping that holds a lease by its descriptor, the pipe and the runner; a process has one, made with its first
// mapping and never destroyed, so that a mapping going at the process's exit still finds it.
class LeasedMappingWatcher {
public:
    using Region = LeasedMapping::Region;

    static LeasedMappingWatcher& instance() {
        static LeasedMappingWatcher* const watcher = new LeasedMappingWatcher();
        return *watcher;
    }

    std::mutex mutex;
    LeasedMapping::Poster poster; // under the mutex

    // Under the mutex: the handler and the pipe, set up once; false where the signal is someone else's.
    bool setUp() {
        if (notices_ >= 0) {
            return true;
        }
        if (failed_) {
            return false;
        }
        struct sigaction current {};
        // The signal is left to whoever handles it already, in whatever way: only an unhandled one is taken.
        if (sigaction(leaseSignal(), nullptr, &current) != 0 ||
            ((current.sa_flags & SA_SIGINFO) != 0 ? current.sa_sigaction != nullptr : current.sa_handler != SIG_DFL)) {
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
        // A read of a mapping whose disk fails is told through the same pipe.
        if (!MappedRangeGuard::install()) {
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

    void add(const std::shared_ptr<Region>& region) { regions_[region->key] = region; }

    // Under the mutex: forgets the region (when it is the one at its place); the runner, taken out to be stopped
    // outside the lock, when no lease is left to watch. Never the calling thread itself.
    std::unique_ptr<Runner> remove(int key, const Region* region) {
        const auto found = regions_.find(key);
        if (found != regions_.end() && found->second.get() == region) {
            regions_.erase(found);
        }
        if (!regions_.empty() || !runner_ || runner_->thread.get_id() == std::this_thread::get_id()) {
            return nullptr;
        }
        return std::move(runner_);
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
            // Every notice waiting now was sent no later than now: each one's program waits from then on.
            std::vector<int> noticed;
            int fd = -1;
            while (::read(notices_, &fd, sizeof fd) == static_cast<ssize_t>(sizeof fd)) {
                noticed.push_back(fd);
            }
            const Clock::time_point at = Clock::now();
            for (const int each : noticed) {
                // A failed read comes as the complement of the mapping's descriptor (see MappedRangeGuard).
                if (each < 0) {
                    handleFailure(~each);
                } else {
                    handle(each, at);
                }
            }
        }
    }

    void handle(int fd, Clock::time_point noticed) {
        std::shared_ptr<Region> region;
        LeasedMapping::Poster post;
        {
            std::lock_guard lock(mutex);
            const auto found = regions_.find(fd);
            // A late notice for a mapping gone, or for a descriptor used anew by a mapping whose lease stands, is none.
            if (found == regions_.end() || ::fcntl(fd, F_GETLEASE) == F_RDLCK) {
                return;
            }
            region = found->second;
            post = poster;
        }
        const std::chrono::milliseconds patience(copyPatienceMilliseconds.load());
        std::string why;
        if (keep(*region, noticed + patience, patience, why)) {
            ostrel::log << ostrel::INFO << "A mapped log file was about to change: its contents were copied in first."
                        << std::endl;
        } else if (!region->unwanted.load()) {
            ostrel::log << ostrel::WARNING << "A mapped log file was about to change and is no longer shown: " << why
                        << "." << std::endl;
            lose(region, post, std::move(why));
        }
        finish(region);
    }

    // A read of the mapping's pages failed (its disk failed): the guard put zeros in their place. The mapping is lost,
    // with the system's reason, as one that could not be kept is.
    void handleFailure(int key) {
        std::shared_ptr<Region> region;
        LeasedMapping::Poster post;
        {
            std::lock_guard lock(mutex);
            const auto found = regions_.find(key);
            // A late notice for a mapping let go already, or for a descriptor used anew, is none.
            if (found == regions_.end() ||
                MappedRangeGuard::pages(found->second->place) != MappedRangeGuard::Pages::Failed) {
                return;
            }
            region = found->second;
            post = poster;
        }
        std::string why = region->failureReason();
        ostrel::log << ostrel::ERROR << "A mapped log file could not be read and is no longer shown: " << why << "."
                    << std::endl;
        if (!region->unwanted.load()) {
            lose(region, post, std::move(why));
        }
        finish(region);
    }

    // The mapping is no longer watched; once nothing at its addresses is the file's, the program waiting to change the
    // file may go on, and the file is closed.
    void finish(const std::shared_ptr<Region>& region) {
        {
            std::lock_guard lock(mutex);
            remove(region->key, region.get());
        }
        std::lock_guard lock(region->mutex);
        if (region->replaced) {
            region->letGoLocked();
            region->closeLocked();
        }
    }

    // Puts a copy of the file's bytes in the mapping's place; false, with why not, where the copy does not fit in the
    // memory the process may take, cannot be read by `by`, or is no longer wanted.
    static bool keep(Region& region, Clock::time_point by, std::chrono::milliseconds patience, std::string& why) {
        const std::size_t size = region.size;
        const std::string tooSlow = "a copy of its " + memoryText(size) + " could not be made within " +
                                    secondsText(patience) + ", the longest the studio keeps another program waiting";
        if (static_cast<double>(size) > std::chrono::duration<double>(patience).count() * kFastestCopyBytesPerSecond) {
            why = tooSlow;
            return false;
        }
        const MemoryHeadroom room = MemoryHeadroom::now();
        if (const std::optional<std::uint64_t> least = room.least(); least && *least < size + kCopyMargin) {
            why = "a copy of its " + memoryText(size) + " would not fit in the memory the studio may take now (" +
                  memoryText(*least) + ", bounded by " + room.limitedBy() + ")";
            return false;
        }
        void* copy = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (copy == MAP_FAILED) {
            const int error = errno;
            why = "there was no memory for a copy of its " + memoryText(size) + " (" +
                  ostrel::system_error_text::reasonOf(error) + ")";
            return false;
        }
        ::madvise(copy, size, MADV_HUGEPAGE);
        auto* into = static_cast<unsigned char*>(copy);
        const Clock::time_point began = Clock::now();
        // Read through the descriptor, not the mapping: a file cut short after all gives a short read, not a fault.
        for (std::size_t done = 0; done < size;) {
            if (region.unwanted.load()) {
                ::munmap(copy, size);
                return false;
            }
            const Clock::time_point now = Clock::now();
            // Given up as soon as the pace so far (a slow disk, say) cannot end it in time: the program waiting to
            // change the file waits no longer than that.
            const double spent = std::chrono::duration<double>(now - began).count();
            const bool late = done > 0 && now - began > kCopyPaceAfter &&
                              now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                        spent * static_cast<double>(size - done) / static_cast<double>(done))) >
                                  by;
            if (now > by || late) {
                why = tooSlow;
                ::munmap(copy, size);
                return false;
            }
            const std::size_t end = std::min(size, done + kCopyStep);
            while (done < end) {
                const ssize_t got = ::pread(region.descriptor, into + done, end - done, static_cast<off_t>(done));
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                if (got <= 0) {
                    why = got < 0
                              ? std::string("its file could not be read: ") + ostrel::system_error_text::reasonOf(errno)
                              : std::string("its file was shorter than when it was opened");
                    ::munmap(copy, size);
                    return false;
                }
                done += static_cast<std::size_t>(got);
            }
        }
        ::mprotect(copy, size, PROT_READ);
        std::lock_guard lock(region.mutex);
        // A read of the file that failed meanwhile put zeros in its place, and read them: what was read is no copy of
        // what the reader holds.
        if (!MappedRangeGuard::settle(region.place)) {
            why = "its file could not be read any more";
            ::munmap(copy, size);
            return false;
        }
        // In the mapping's place at the same addresses, in one step: a reader meanwhile reads the file or the copy.
        if (::mremap(copy, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, region.base) == MAP_FAILED) {
            why =
                std::string("its copy could not take the file's place: ") + ostrel::system_error_text::reasonOf(errno);
            MappedRangeGuard::unsettle(region.place);
            ::munmap(copy, size);
            return false;
        }
        MappedRangeGuard::settled(region.place);
        region.replaced = true;
        region.state.store(LeasedMapping::State::Kept, std::memory_order_release);
        return true;
    }

    // Gives the mapping up: its watchers are told first, on the reader thread between two of its turns, so that from
    // then on nothing there reads the bytes; then the pages are replaced here, off that thread, which costs it nothing
    // however large the file. A reader thread that does not come to it in time is passed over (its watchers are still
    // told there, when it comes).
    static void lose(const std::shared_ptr<Region>& region, const LeasedMapping::Poster& post, std::string why) {
        {
            std::lock_guard lock(region->mutex);
            region->reason = std::move(why);
            region->losing.store(true);
        }
        if (!post) {
            region->tell();
        } else {
            post([weak = std::weak_ptr<Region>(region)] {
                if (const std::shared_ptr<Region> lost = weak.lock()) {
                    lost->tell();
                }
            });
            std::unique_lock lock(region->mutex);
            if (!region->settled.wait_for(lock, kReaderPatience,
                                          [&] { return region->heard || region->unwanted.load(); })) {
                ostrel::log << ostrel::WARNING << "The window did not come to a mapped log file within "
                            << secondsText(kReaderPatience) << "; its pages are replaced without it." << std::endl;
            }
        }
        if (!region->unwanted.load()) {
            region->replace();
        }
    }

    std::map<int, std::shared_ptr<Region>> regions_;
    std::unique_ptr<Runner> runner_;
    int notices_ = -1;
    bool failed_ = false;
};

std::shared_ptr<LeasedMapping> LeasedMapping::map(int fd, std::size_t size) {
    if (size == 0 || !changesBreakLeases(fd) || leaseBreakTime() < kLeastBreakTime) {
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
            // Guarded before anything reads it: a failing disk then costs the log, not the process.
            const std::optional<int> place =
                base != MAP_FAILED ? MappedRangeGuard::guard(base, size, noticeInput.load(), ~fd) : std::nullopt;
            if (place) {
                auto region = std::make_shared<Region>(fd, static_cast<unsigned char*>(base), size, *place);
                watcher.add(region);
                mapping.reset(new LeasedMapping(std::move(region)));
            } else {
                if (base != MAP_FAILED) {
                    ::munmap(base, size);
                }
                ::fcntl(fd, F_SETLEASE, F_UNLCK);
            }
        }
        if (!mapping) {
            idle = watcher.remove(-1, nullptr);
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
        idle = watcher.remove(region_->key, region_.get());
    }
    {
        // A copy or a wait under way for it ends at its next look.
        std::lock_guard lock(region_->mutex);
        region_->unwanted.store(true);
        region_->settled.notify_all();
    }
    region_.reset();
    LeasedMappingWatcher::stop(std::move(idle));
}

const unsigned char* LeasedMapping::data() const {
    return region_->base;
}

std::size_t LeasedMapping::size() const {
    return region_->size;
}

LeasedMapping::State LeasedMapping::state() const {
    return region_->state.load(std::memory_order_acquire);
}

bool LeasedMapping::unreadable() const {
    return MappedRangeGuard::pages(region_->place) == MappedRangeGuard::Pages::Failed;
}

std::string LeasedMapping::readFailure(std::size_t offset, std::size_t length) const {
    return region_->readFailure(offset, length);
}

bool LeasedMapping::inMemory(std::size_t offset, std::size_t length) const {
    return region_->inMemory(offset, length);
}

bool LeasedMapping::prefetch(std::size_t offset, std::size_t length) const {
    return region_->prefetch(offset, length);
}

std::string LeasedMapping::failureReason() const {
    return region_->failureReason();
}

std::string LeasedMapping::lossReason() const {
    std::lock_guard lock(region_->mutex);
    return region_->losing.load() ? region_->reason : std::string();
}

LeasedMapping::Watch LeasedMapping::whenLost(std::function<void()> told) const {
    {
        std::lock_guard lock(region_->mutex);
        if (!region_->told) {
            const std::uint64_t id = region_->nextWatch++;
            region_->watchers.emplace(id, std::move(told));
            return Watch(region_, id);
        }
    }
    told();
    return Watch();
}

LeasedMapping::Watch::Watch(Watch&& other) noexcept
    : region_(std::move(other.region_)), id_(std::exchange(other.id_, 0)) {}

LeasedMapping::Watch& LeasedMapping::Watch::operator=(Watch&& other) noexcept {
    if (this != &other) {
        Watch gone(std::move(*this));
        region_ = std::move(other.region_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

LeasedMapping::Watch::~Watch() {
    if (const std::shared_ptr<Region> region = region_.lock()) {
        std::lock_guard lock(region->mutex);
        region->watchers.erase(id_);
    }
}

LeasedMapping::Hold LeasedMapping::hold() const {
    std::shared_lock held(region_->pages);
    if (region_->losing.load()) {
        return Hold();
    }
    return Hold(region_, std::move(held));
}

bool LeasedMapping::losing() const {
    return region_->losing.load();
}

void LeasedMapping::setReaderThread(Poster post) {
    LeasedMappingWatcher& watcher = LeasedMappingWatcher::instance();
    std::lock_guard lock(watcher.mutex);
    watcher.poster = std::move(post);
}

void LeasedMapping::setCopyPatience(std::chrono::milliseconds patience) {
    copyPatienceMilliseconds.store(patience.count());
}
