#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrel_test {

// Memory whose pages come as a disk that stalls gives a mapped file's pages: every page, at its first touch (and at
// its first touch again once dropped), waits until the test lets it come, as a read of the disk does; the thread that
// touched it cannot be interrupted meanwhile. Made with the system's user fault handling (userfaultfd): where that
// cannot be had (no root, or a system without it), `make` gives none and says why, and the test skips.
//
// Held by shared_ptr: what reads it shares it, and it is unmapped with the last owner. A page asked for is given as
// soon as the test allows, by a thread of its own, which is stopped when it goes.
class HeldPages {
public:
    // The bytes, copied, on whole pages.
    static std::shared_ptr<HeldPages> make(std::vector<unsigned char> bytes, std::string& whyNot);
    ~HeldPages();
    HeldPages(const HeldPages&) = delete;
    HeldPages& operator=(const HeldPages&) = delete;

    const unsigned char* data() const { return region_; }
    std::size_t size() const { return bytes_.size(); }
    static std::size_t pageSize();

    // Lets `count` more pages come, those asked for first.
    void give(std::size_t count);
    // Every page comes as soon as it is asked for, from now on.
    void giveAll();
    // Holds every page asked for from now on (after those given).
    void holdAll();
    // Drops every page: the next touch of each asks for it again.
    void dropAll();
    // Pages given so far.
    std::size_t given() const { return given_.load(); }
    // Waits until a page is waited for and none is given (a reader stands still on the disk): false after a generous
    // bound.
    bool waitUntilHeld();

private:
    HeldPages() = default;
    void serve();

    std::vector<unsigned char> bytes_;
    unsigned char* region_ = nullptr;
    std::size_t mapped_ = 0;
    int faults_ = -1;
    int wake_ = -1;
    std::thread server_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::size_t> waiting_; // offsets of pages asked for, not given yet
    std::size_t allowance_ = 0;
    bool all_ = false;
    bool stopping_ = false;
    std::atomic<std::size_t> given_{0};
};

} // namespace ostrel_test
