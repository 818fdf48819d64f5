#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace ostrel_test {

// A circuit file that a read of the project's circuits cannot get past until the test lets it: a named pipe, whose
// reader waits for the text the test hands over. So a test knows, without timing anything, that a read is under
// way and has looked at every other circuit (the spec's reader looks at each file before it reads any), and decides
// when it goes on. Each read of the file is one round: awaitReader, then serve.
class GatedCircuitFile {
public:
    // The text is lengthened with comment lines past what the pipe holds, so that the writing end is still open
    // when the read opens the file a second time (to measure it) before it reads.
    GatedCircuitFile(std::filesystem::path file, std::string text) : file(std::move(file)), text(std::move(text)) {
        while (this->text.size() < kLeastBytes) {
            this->text += "# more than the pipe holds at once\n";
        }
        if (::mkfifo(this->file.c_str(), 0600) != 0) {
            throw std::runtime_error("cannot make the pipe " + this->file.string());
        }
    }

    // A read waiting for the text gets it; one that opens the file meanwhile finds it empty, and one that comes
    // later finds it gone: no thread stays blocked on it.
    ~GatedCircuitFile() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closing = true;
        }
        changed.notify_all();
        if (watchdog.joinable()) {
            watchdog.join();
        }
        if (readerWaiting()) {
            serve();
        }
        // Held open for reading and writing, the pipe has a writer: an open for reading returns at once.
        const int hold = ::open(file.c_str(), O_RDWR | O_NONBLOCK);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        if (hold >= 0) {
            ::close(hold);
        }
    }

    GatedCircuitFile(const GatedCircuitFile&) = delete;
    GatedCircuitFile& operator=(const GatedCircuitFile&) = delete;

    // Waits until a read has opened the file, running `meanwhile` between looks (to let a timer hand work on); false
    // when none has within a generous bound.
    bool awaitReader(const std::function<void()>& meanwhile = {}) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!readerWaiting()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            if (meanwhile) {
                meanwhile();
            }
            std::this_thread::yield();
        }
        return true;
    }

    // Hands the whole text to the read that opened the file and ends the file for it; nothing when no read has.
    void serve() {
        std::lock_guard<std::mutex> lock(mutex);
        if (writer < 0) {
            return;
        }
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t count = ::write(writer, text.data() + written, text.size() - written);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break; // the reader gave up
            }
            written += static_cast<std::size_t>(count);
        }
        ::close(writer);
        writer = -1;
        served = true;
        changed.notify_all();
    }

    // Whether the read of this round has been handed the text.
    bool isServed() const {
        std::lock_guard<std::mutex> lock(mutex);
        return served;
    }

    // Serves this round from another thread if the test has not within a generous bound: a test whose own thread
    // is kept waiting on the read then fails instead of hanging.
    void serveIfForgotten() {
        if (watchdog.joinable()) {
            watchdog.join(); // the last round's, over once it was served
        }
        watchdog = std::thread([this, mine = currentRound()] {
            std::unique_lock<std::mutex> lock(mutex);
            const bool done = changed.wait_for(lock, std::chrono::seconds(30),
                                               [this, mine] { return served || closing || round != mine; });
            lock.unlock();
            if (!done) {
                serve();
            }
        });
    }

    // Whether a read has opened the file and waits for its text (the writing end is then held open for serve);
    // looks once, without waiting.
    bool readerWaiting() {
        std::lock_guard<std::mutex> lock(mutex);
        if (writer >= 0) {
            return true;
        }
        const int opened = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
        if (opened < 0) {
            return false; // ENXIO: nobody reads it yet
        }
        ::fcntl(opened, F_SETPIPE_SZ, 4096);
        ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK);
        writer = opened;
        served = false;
        ++round;
        return true;
    }

private:
    static constexpr std::size_t kLeastBytes = 256 * 1024;

    std::uint64_t currentRound() const {
        std::lock_guard<std::mutex> lock(mutex);
        return round;
    }

    const std::filesystem::path file;
    std::string text;
    mutable std::mutex mutex;
    std::condition_variable changed;
    int writer = -1;
    bool served = false;
    bool closing = false;
    // Counts the reads that opened the file.
    std::uint64_t round = 0;
    std::thread watchdog;
};

} // namespace ostrel_test
