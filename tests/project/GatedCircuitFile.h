#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "support/HookedRepository.h"

namespace ostrel_test {

// A circuit file that a read of the project's circuits cannot get past until the test lets it: a plain file whose
// loads through the project's byte store wait at its door for the test. So a test knows, without timing anything,
// that a read is under way and has looked at every other circuit (the spec's reader looks at each file before it reads
// any), and decides when it goes on. Each read of the file is one round: awaitReader, then serve.
class GatedCircuitFile {
public:
    GatedCircuitFile(HookedRepository& repository, std::filesystem::path file, const std::string& text)
        : repository(repository), file(std::move(file)), door(std::make_shared<Door>()) {
        std::ofstream out(this->file, std::ios::binary);
        out << text;
        if (!out.flush()) {
            throw std::runtime_error("cannot write " + this->file.string());
        }
        repository.hookLoadsOf(this->file, [door = door] { door->pass(); });
    }

    // A read waiting at the door goes on, and so does every later one, which finds the file gone: no thread stays
    // held by it.
    ~GatedCircuitFile() {
        {
            std::lock_guard<std::mutex> lock(door->mutex);
            door->open = true;
        }
        door->changed.notify_all();
        if (watchdog.joinable()) {
            watchdog.join();
        }
        repository.hookLoadsOf(file, {});
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }

    GatedCircuitFile(const GatedCircuitFile&) = delete;
    GatedCircuitFile& operator=(const GatedCircuitFile&) = delete;

    // Waits until a read has come to the file, running `meanwhile` between looks (to let a timer hand work on); false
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

    // Gives the file a new modification time, as an edit would: a read of the circuits that kept what it read of the
    // file before reads it again.
    void touch() {
        std::error_code ignored;
        std::filesystem::last_write_time(
            file, std::filesystem::last_write_time(file, ignored) + std::chrono::seconds(1), ignored);
    }

    // Lets the read waiting at the door go on to the file; nothing when no read waits.
    void serve() {
        {
            std::lock_guard<std::mutex> lock(door->mutex);
            if (door->admitted == door->arrived) {
                return;
            }
            ++door->admitted;
            door->served = true;
        }
        door->changed.notify_all();
    }

    // Whether the read of this round has been let go on.
    bool isServed() const {
        std::lock_guard<std::mutex> lock(door->mutex);
        return door->served;
    }

    // Serves this round from another thread if the test has not within a generous bound: a test whose own thread
    // is kept waiting on the read then fails instead of hanging.
    void serveIfForgotten() {
        if (watchdog.joinable()) {
            watchdog.join(); // the last round's, over once it was served
        }
        watchdog = std::thread([this, mine = currentRound()] {
            std::unique_lock<std::mutex> lock(door->mutex);
            const bool done = door->changed.wait_for(lock, std::chrono::seconds(30), [this, mine] {
                return door->served || door->open || door->round != mine;
            });
            lock.unlock();
            if (!done) {
                serve();
            }
        });
    }

    // Whether a read waits at the door; looks once, without waiting. A read seen here for the first time starts a
    // round.
    bool readerWaiting() {
        std::lock_guard<std::mutex> lock(door->mutex);
        if (door->admitted == door->arrived) {
            return false;
        }
        if (door->roundOf != door->admitted + 1) {
            door->roundOf = door->admitted + 1;
            door->served = false;
            ++door->round;
        }
        return true;
    }

private:
    // Shared with the hook, which a load may still hold after the file is gone.
    struct Door {
        std::mutex mutex;
        std::condition_variable changed;
        std::uint64_t arrived = 0;  // reads come to the door
        std::uint64_t admitted = 0; // reads let go on
        std::uint64_t roundOf = 0;  // the read whose round this is
        std::uint64_t round = 0;    // rounds begun
        bool served = false;
        bool open = false; // no read waits any more

        // Runs on the reading thread: waits until the test lets this read go on, or the door is opened for good.
        void pass() {
            std::unique_lock<std::mutex> lock(mutex);
            if (open) {
                return;
            }
            const std::uint64_t ticket = ++arrived;
            changed.notify_all();
            changed.wait(lock, [&] { return open || admitted >= ticket; });
        }
    };

    std::uint64_t currentRound() const {
        std::lock_guard<std::mutex> lock(door->mutex);
        return door->round;
    }

    HookedRepository& repository;
    const std::filesystem::path file;
    std::shared_ptr<Door> door;
    std::thread watchdog;
};

} // namespace ostrel_test
