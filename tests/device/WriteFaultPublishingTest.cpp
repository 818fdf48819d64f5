#include <gtest/gtest.h>

#include "TestDesign.h"
#include "UnitStack.h"
#include "core/Logger.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

using ostrel_test::UnitStack;
using ostrel_test::waitFor;
using namespace std::chrono_literals;

namespace {

// The global log's output, handing each finished entry to a function on the thread that logged it, while the entry
// is being written: what that function sees is what any reader could see at that moment.
class EntryTap : public std::streambuf {
public:
    explicit EntryTap(std::function<void(const std::string&)> heard) : heard(std::move(heard)) {
        saved = ostrel::log.threshold();
        ostrel::log.setThreshold(ostrel::ERROR);
        ostrel::log.setOutput(&stream);
    }
    ~EntryTap() override {
        ostrel::log.setOutput(nullptr);
        ostrel::log.setThreshold(saved);
    }
    EntryTap(const EntryTap&) = delete;
    EntryTap& operator=(const EntryTap&) = delete;

protected:
    std::streamsize xsputn(const char* text, std::streamsize size) override {
        heard(std::string(text, static_cast<std::size_t>(size)));
        return size;
    }
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }

private:
    std::function<void(const std::string&)> heard;
    int saved;
    std::ostream stream{this};
};

// The fault text for that many unconfirmed writes of Gain in one run; empty for none.
std::string faultText(std::uint64_t writes) {
    if (writes == 0) {
        return {};
    }
    return "The unit did not confirm " +
           (writes == 1 ? std::string("a register write") : std::to_string(writes) + " register writes") +
           " (the last: Gain); the link to it may be overloaded or broken.";
}

} // namespace

// The count of unconfirmed writes and the fault text that tells the user of them are one piece of state: no reader
// ever sees one moved on without the other, neither a screen polling the unit's state nor the unit's own log line.
TEST(WriteFaultPublishing, TheCountAndTheTextOfUnconfirmedWritesChangeTogether) {
    ostrel_test::HandRunClock run;
    UnitStack stack(ostrel_test::testImage().encode(), ostrel::platform::SimulatedImageUnit::Clock::Stepped,
                    run.reader());
    ASSERT_TRUE(stack.bootAndLoad());
    HILDeviceController& unit = *stack.controller;
    stack.sync([&] { unit.startRun(); });
    ASSERT_TRUE(stack.drain());

    std::mutex seenMutex;
    std::vector<std::string> mismatches;
    auto look = [&](const std::string& where) {
        const HILDeviceStateDTO state = unit.getDeviceState();
        if (state.writeFault != faultText(state.unconfirmedWrites)) {
            std::lock_guard<std::mutex> guard(seenMutex);
            mismatches.push_back(where + ": " + std::to_string(state.unconfirmedWrites) + " writes, \"" +
                                 state.writeFault + "\"");
        }
    };
    std::atomic<int> linesHeard{0};
    EntryTap tap([&](const std::string& entry) {
        if (entry.find("the unit did not confirm the write") != std::string::npos) {
            ++linesHeard;
            look("at the log line");
            // The two plain getters agree as well at that moment.
            const std::uint64_t count = unit.getUnconfirmedWrites();
            const std::string text = unit.getWriteFault();
            if (text != faultText(count)) {
                std::lock_guard<std::mutex> guard(seenMutex);
                mismatches.push_back("getters: " + std::to_string(count) + " writes, \"" + text + "\"");
            }
        }
    });
    std::atomic<bool> watching{true};
    std::thread screen([&] {
        while (watching.load()) {
            look("polled");
            std::this_thread::yield();
        }
    });

    stack.bridge->holdReads(true);
    for (std::uint64_t writes = 1; writes <= 3; ++writes) {
        stack.sync([&] { unit.writeRawSignal("Gain", static_cast<unsigned int>(writes + 4) * 65535u); });
        ASSERT_TRUE(stack.flush());
        run.advance(3s);
        ASSERT_TRUE(waitFor([&] { return unit.getDeviceState().writeFault == faultText(writes); }))
            << unit.getDeviceState().writeFault;
        EXPECT_EQ(unit.getDeviceState().unconfirmedWrites, writes);
    }
    watching.store(false);
    screen.join();
    stack.bridge->holdReads(false);

    EXPECT_EQ(linesHeard.load(), 3);
    std::lock_guard<std::mutex> guard(seenMutex);
    EXPECT_TRUE(mismatches.empty()) << testing::PrintToString(mismatches);
}
