#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>

// A regular file mapped whole into memory, read-only, whose bytes are read where they lie for as long as they are
// shown, and never once another program may have changed them.
//
// Reading a large file in place costs no memory of the process's own and no copy; but a page of a mapped file that
// another program cuts off makes its reader die (SIGBUS), and one it writes over changes under the reader. So the
// mapping holds a read lease on the file (fcntl F_SETLEASE): the system tells the process before any program may open
// the file for writing or cut it, and holds that program back until the process lets go. Only where every change to
// the file's bytes passes through the open file that holds the lease does a lease tell of every change: a file is
// mapped only on the local file systems named in LeasedMapping.cpp (not on FUSE, NFS, CIFS, 9p or virtiofs, whose
// files change behind the system's back, nor on an overlay, whose pages are a layer's that changes without breaking
// the overlay's lease), and only while the system holds a waiting program back long enough (its lease-break time).
//
// Told of a change, the mapping lets go within about a second, whatever the file's size, in one of two ways:
// - kept: where a copy of the bytes fits in the memory the process may take (see MemoryHeadroom) and can be read
//   within its patience, the copy takes the mapping's place at the very same addresses in one step (mremap), so that
//   every reader goes on reading the same numbers;
// - lost: otherwise whoever shows the bytes is told (`whenLost`), on the thread that reads the mappings
//   (`setReaderThread`: the window's) between two of its turns, and reads them no more from then on; then the file's
//   pages are replaced, at the same addresses, by pages of zeros that nothing reads, on the mappings' own thread, so
//   that the window pays nothing for it however large the file. A reader thread that does not come to it within its
//   patience is passed over, so that no other program waits on a stalled window. A read over the pages off the
//   window's thread (a log's first read) holds them (`hold`) a step at a time and stops at the loss: the replacement
//   waits for the step under way, and the read never reaches the zeros.
// Only then is the lease itself let go (whatever other descriptors of the file stay open), the waiting program goes on,
// and the mapping's descriptor is closed. A file removed or renamed over is nothing to the mapping: it keeps the file
// it opened until it lets go.
//
// A disk that fails under a mapped file (pulled out, a bad block) makes a read of a page not brought in yet a bus
// error. The mapping is guarded (MappedRangeGuard): zeros take the file's place at once, the read goes on with them,
// and the mapping is `unreadable` from then on: whoever reads it must show nothing read since, and is told that the
// bytes are lost, with the system's reason, as when a copy could not be kept.
//
// The notice comes as a signal, whose handler only writes to a pipe; a thread of the mappings' own, running while any
// mapping holds a lease, does the rest. Destroying a mapping never waits for a copy: a copy under way is dropped.
class LeasedMapping {
    struct Region;

public:
    enum class State {
        Mapped, // the file's own pages, under the lease
        Kept,   // a copy of them in the process's own memory; the file is let go
        Lost,   // neither: the bytes are no longer shown
    };

    // Posts a task to the thread that reads the mappings, to run on one of its later turns.
    using Poster = std::function<void(std::function<void()>)>;

    // Maps the regular file open read-only at `fd`, of `size` bytes (above 0), and takes the lease; on success the
    // mapping owns `fd` from then on. None, leaving `fd` as it was, where the file cannot be mapped safely (its file
    // system's changes can bypass the lease, it is open for writing somewhere, it is not the user's to lease, ...):
    // the caller reads it another way.
    static std::shared_ptr<LeasedMapping> map(int fd, std::size_t size);
    ~LeasedMapping();
    LeasedMapping(const LeasedMapping&) = delete;
    LeasedMapping& operator=(const LeasedMapping&) = delete;

    const unsigned char* data() const;
    std::size_t size() const;
    State state() const;
    // Why the bytes were lost, for the user ("a copy of 9.1 GB would not fit in ...", or for an unreadable file the
    // system's reason, "Input/output error"); empty unless lost.
    std::string lossReason() const;
    // A read of the file's pages failed: zeros are in their place, and whatever was read from the mapping since the
    // failure holds them. One load, for any thread at any time.
    bool unreadable() const;
    // The system's reason why the file cannot be read in [offset, offset + length) ("Input/output error"), read through
    // its descriptor; empty when it can, or once the mapping has let go of the file.
    std::string readFailure(std::size_t offset, std::size_t length) const;
    // Whether the page cache holds every page of the file in [offset, offset + length), read to the end.
    bool inMemory(std::size_t offset, std::size_t length) const;
    // Reads the file's pages in [offset, offset + length) from its disk into the page cache, through a mapping of
    // their own, and nothing around them: bringing them into this mapping then waits for no disk, so that a hold never
    // lasts a read of the disk. False where that cannot be done (a page cannot be read, the file was let go of, the
    // system cannot bring pages in on request).
    bool prefetch(std::size_t offset, std::size_t length) const;
    // Why the file is unreadable, for the user: the system's reason where the read failed ("Input/output error").
    std::string failureReason() const;

    // Runs `told` once, on the thread that reads the mappings, when the bytes are lost; at once, on the calling
    // thread, when they already are. Nothing is told once the watch is gone.
    class Watch {
    public:
        Watch() = default;
        Watch(Watch&& other) noexcept;
        Watch& operator=(Watch&& other) noexcept;
        ~Watch();

    private:
        friend class LeasedMapping;
        Watch(std::weak_ptr<Region> region, std::uint64_t id) : region_(std::move(region)), id_(id) {}
        std::weak_ptr<Region> region_;
        std::uint64_t id_ = 0;
    };
    [[nodiscard]] Watch whenLost(std::function<void()> told) const;

    // The file's pages held in place for a step of a read: their replacement waits until the hold ends. Empty, holding
    // nothing, once the bytes are being lost: the read stops there.
    class Hold {
    public:
        Hold() = default;
        explicit operator bool() const { return lock_.owns_lock(); }

    private:
        friend class LeasedMapping;
        Hold(std::shared_ptr<const void> region, std::shared_lock<std::shared_mutex> lock)
            : region_(std::move(region)), lock_(std::move(lock)) {}
        std::shared_ptr<const void> region_; // outlives the lock on its mutex
        std::shared_lock<std::shared_mutex> lock_;
    };
    Hold hold() const;
    // Whether the bytes are being given up (no hold is had any more): a read under way stops.
    bool losing() const;

    // The thread that reads the mappings: a lost mapping's pages are replaced, and its watchers told, in a task posted
    // there. Without one (a program without a window), both happen on the mappings' own thread.
    static void setReaderThread(Poster post);
    // How long a copy may take before the mapping is given up instead: 0.4 s unless set (tests shorten it).
    static void setCopyPatience(std::chrono::milliseconds patience);

private:
    friend class LeasedMappingWatcher;
    explicit LeasedMapping(std::shared_ptr<Region> region) : region_(std::move(region)) {}
    std::shared_ptr<Region> region_;
};
