/*
 * Serves page faults of an anonymous memory region from a private copy of the bytes, at the pace
 * the test sets. A touch of a missing page blocks its thread and sends a message to faults_; the
 * server thread queues the page's offset and copies the page in once allowed. The test's calls
 * change the allowance under mutex_ and write to wake_, so that the server looks again. After each
 * round the server notifies changed_, on which waitUntilHeld sleeps.
 */
#include "support/HeldPages.h"

#include <fcntl.h>
#include <linux/userfaultfd.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace ostrel_test {

std::size_t HeldPages::pageSize() {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

std::shared_ptr<HeldPages> HeldPages::make(std::vector<unsigned char> bytes, std::string& whyNot) {
    std::shared_ptr<HeldPages> pages(new HeldPages());
    const std::size_t page = pageSize();
    pages->bytes_ = std::move(bytes);
    // Rounds up to whole pages, at least one, as mmap refuses a length of zero. With pages of
    // 4096, 5000 bytes give 9095 / 4096 = 2 pages, 8192 bytes. The resize below fills the rest
    // with zeros, so a whole-page copy stays within bytes_, and size() gives the rounded length.
    pages->mapped_ = std::max<std::size_t>(page, (pages->bytes_.size() + page - 1) / page * page);
    pages->bytes_.resize(pages->mapped_);
    pages->faults_ = static_cast<int>(::syscall(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK));
    if (pages->faults_ < 0) {
        whyNot = std::string("the system's user fault handling cannot be had here (userfaultfd: ") +
                 std::strerror(errno) + ")";
        return nullptr;
    }
    // This handshake has to precede any other request on the descriptor.
    uffdio_api api{};
    api.api = UFFD_API;
    if (::ioctl(pages->faults_, UFFDIO_API, &api) != 0) {
        whyNot = std::string("the user fault handling refuses its start: ") + std::strerror(errno);
        return nullptr;
    }
    void* region = ::mmap(nullptr, pages->mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) {
        whyNot = "no memory for the held pages";
        return nullptr;
    }
    pages->region_ = static_cast<unsigned char*>(region);
    uffdio_register registration{};
    registration.range.start = reinterpret_cast<std::uintptr_t>(region);
    registration.range.len = pages->mapped_;
    registration.mode = UFFDIO_REGISTER_MODE_MISSING;
    if (::ioctl(pages->faults_, UFFDIO_REGISTER, &registration) != 0) {
        whyNot = std::string("the held pages cannot be watched: ") + std::strerror(errno);
        return nullptr;
    }
    pages->wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (pages->wake_ < 0) {
        whyNot = "no event descriptor";
        return nullptr;
    }
    // The thread takes a raw pointer: a shared_ptr would keep the object alive through its own
    // thread, and the destructor that stops the thread would never run.
    pages->server_ = std::thread([raw = pages.get()] { raw->serve(); });
    return pages;
}

// Also cleans up after a make that gave up halfway, hence the checks. The server is joined before
// the region and the descriptors go, since it uses them to its end.
HeldPages::~HeldPages() {
    if (server_.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
        server_.join();
    }
    if (region_ != nullptr) {
        ::munmap(region_, mapped_);
    }
    if (faults_ >= 0) {
        ::close(faults_);
    }
    if (wake_ >= 0) {
        ::close(wake_);
    }
}

// Allowances add up and outlast the call: give(2) with one page waiting lets that one come and
// leaves one for a later touch.
void HeldPages::give(std::size_t count) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        allowance_ += count;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

void HeldPages::giveAll() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        all_ = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

// Takes back what is left of earlier allowances too. The server needs no wake, as there is nothing
// new for it to give.
void HeldPages::holdAll() {
    const std::lock_guard<std::mutex> lock(mutex_);
    all_ = false;
    allowance_ = 0;
}

// The region stays registered with faults_, so a dropped page faults again at its next touch
// instead of reading as zeros; bytes_ keeps the contents to give anew.
void HeldPages::dropAll() {
    ::madvise(region_, mapped_, MADV_DONTNEED);
}

bool HeldPages::waitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A waiting page alone is not enough: with an allowance left, the server is about to give it.
    return changed_.wait_for(lock, std::chrono::seconds(60),
                             [this] { return !waiting_.empty() && allowance_ == 0 && !all_; });
}

void HeldPages::serve() {
    const std::size_t page = pageSize();
    for (;;) {
        pollfd watched[2] = {{faults_, POLLIN, 0}, {wake_, POLLIN, 0}};
        ::poll(watched, 2, -1);
        std::uint64_t count = 0;
        // Resets the event counter, or poll would return at once from then on. The descriptor does
        // not block, so this is harmless when a fault did the waking.
        [[maybe_unused]] const ssize_t woken = ::read(wake_, &count, sizeof count);
        uffd_msg message{};
        while (::read(faults_, &message, sizeof message) == static_cast<ssize_t>(sizeof message)) {
            if (message.event == UFFD_EVENT_PAGEFAULT) {
                const auto at = static_cast<std::uintptr_t>(message.arg.pagefault.address);
                // Brings the address down to the start of its page: 5000 bytes into the region
                // gives offset 4096.
                const std::size_t offset = (at - reinterpret_cast<std::uintptr_t>(region_)) / page * page;
                const std::lock_guard<std::mutex> lock(mutex_);
                // Several threads may touch the same page; queued once, it uses up one allowance.
                if (std::find(waiting_.begin(), waiting_.end(), offset) == waiting_.end()) {
                    waiting_.push_back(offset);
                }
            }
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // Stopping gives out whatever still waits, so that no queued reader is left blocked when
        // the server ends.
        while (!waiting_.empty() && (all_ || allowance_ > 0 || stopping_)) {
            const std::size_t offset = waiting_.front();
            waiting_.erase(waiting_.begin());
            // Here allowance_ is above zero by the loop's condition, so it cannot wrap.
            if (!all_ && !stopping_) {
                --allowance_;
            }
            // The copy runs without the lock, so the test's calls are not kept waiting on it; the
            // copy also wakes the threads blocked on the page.
            lock.unlock();
            uffdio_copy copy{};
            copy.dst = reinterpret_cast<std::uintptr_t>(region_) + offset;
            copy.src = reinterpret_cast<std::uintptr_t>(bytes_.data()) + offset;
            copy.len = page;
            // A page given already (asked for twice) is there: EEXIST.
            if (::ioctl(faults_, UFFDIO_COPY, &copy) == 0) {
                ++given_;
            }
            lock.lock();
        }
        // Read under the same lock that saw the queue empty, so a stop seen here leaves no queued
        // page behind.
        const bool stop = stopping_;
        lock.unlock();
        changed_.notify_all();
        if (stop) {
            return;
        }
    }
}

} // namespace ostrel_test
