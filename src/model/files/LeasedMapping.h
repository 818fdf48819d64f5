#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

// A regular file mapped whole into memory, read-only, that goes on showing the bytes the file held when it was mapped
// for as long as the mapping lives, whatever happens to the file meanwhile.
//
// Reading a large file in place costs no memory of the process's own and no copy; but a mapped file that another
// program truncates makes every read past its new end kill the process (SIGBUS), and one rewritten in place changes
// under the reader. So the mapping holds a read lease on the file (Linux, fcntl F_SETLEASE): the system then tells the
// process before any program may open the file for writing or truncate it, and holds that program back until the
// process lets go (at most /proc/sys/fs/lease-break-time, 45 s by default). Told so, the mapping copies the file's
// bytes into memory of its own, puts the copy in the mapping's place at the very same addresses in one step (mremap),
// so that every pointer into it stays good, and only then lets go of the lease. A file removed or renamed over is
// nothing to the mapping: it keeps the file it opened.
//
// The copy goes into memory the process touches for the first time: 0.3 GB/s on the slowest machines measured, so a
// log of 9 GB (10^9 values) is copied within 30 s, inside the break time. One much larger on such a machine may take
// longer: the system then ends the lease by itself and the waiting program goes on before the copy is whole.
//
// The notice comes as a signal, whose handler only writes to a pipe; a thread of the mapping's own, running while any
// mapping lives, does the copy. Where no lease can be had (the file is open for writing somewhere, as while it is
// still being recorded; the process neither owns the file nor may lease others'; a file system without leases) there
// is no mapping, and the caller reads the file another way.
class LeasedMapping {
public:
    // Maps the regular file open read-only at `fd`, of `size` bytes (above 0), and takes the lease; on success the
    // mapping owns `fd` from then on. None, leaving `fd` as it was, where no lease can be had or the file cannot be
    // mapped.
    static std::shared_ptr<LeasedMapping> map(int fd, std::size_t size);
    ~LeasedMapping();
    LeasedMapping(const LeasedMapping&) = delete;
    LeasedMapping& operator=(const LeasedMapping&) = delete;

    const unsigned char* data() const { return base_; }
    std::size_t size() const { return size_; }
    // Whether the file's bytes are now a copy in the process's own memory (the file was about to change).
    bool copied() const { return copied_.load(std::memory_order_acquire); }

    // Copies the file's bytes in and lets go of the lease now, as the notice of a change does. False when the copy
    // could not be made (no memory): the mapping then stays as it was, and so does the lease.
    bool copyIn();

private:
    friend class LeasedMappingWatcher;
    LeasedMapping(int fd, unsigned char* base, std::size_t size) : fd_(fd), base_(base), size_(size) {}

    int fd_;
    unsigned char* base_;
    std::size_t size_;
    std::atomic<bool> copied_{false};
};
