/*
 * Drives the host's controller against a simulated unit on a simulated bus and checks both ends:
 * the registers and bytes the unit received, and the samples, states and log lines the host made
 * of its answers. A test usually boots a UnitStack, hands controller calls to the write thread
 * with sync(), lets them go out with flush() or drain(), and then moves the unit's time with
 * advance(). Host and unit work on threads of their own, so results are awaited with waitFor()
 * before exact counts are compared. One tick is 10 ns at full speed, and a read list with
 * decimation d samples every 10 * 2^d ticks.
 */
#include <gtest/gtest.h>

#include "TestDesign.h"
#include "UnitStack.h"
#include "device/protocol/StreamParser.h"
#include "device/signals/ReadListConfigurator.h"
#include "device/signals/SignalReader.h"
#include "model/parameters/AddressedParameterFactory.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

using ostrel::platform::SimulatedImageUnit;
using ostrel_test::UnitStack;
using ostrel_test::waitFor;
using namespace std::chrono_literals;

namespace {

// The boot stream carries each image byte as a word of four equal bytes, so {0x12, 0x34} becomes
// 12 12 12 12 34 34 34 34.
std::vector<std::uint8_t> expand(const std::vector<std::uint8_t>& image) {
    std::vector<std::uint8_t> words;
    for (std::uint8_t b : image) {
        words.insert(words.end(), 4, b);
    }
    return words;
}

// Takes one copy of the unit's write log and returns what follows the mark. The clamp makes a mark
// beyond the end give an empty list instead of an invalid iterator.
std::vector<Register> writesSince(UnitStack& stack, std::size_t from) {
    const auto all = stack.unit->writesReceived();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

// Repeats each register in place, A A A B B B and not A B A B, which is the order in which the
// host sends its copies.
std::vector<Register> thrice(std::initializer_list<Register> registers) {
    std::vector<Register> out;
    for (const Register& reg : registers) {
        out.insert(out.end(), 3, reg);
    }
    return out;
}

// Order counts as well as content, so a swapped pair of writes is a difference.
bool sameRegisters(const std::vector<Register>& a, const std::vector<Register>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].address != b[i].address || a[i].value != b[i].value) {
            return false;
        }
    }
    return true;
}

// What the host makes of a raw value of a signal's type, after the link has dropped bit 0.
double converted(const std::string& type, std::uint32_t address, std::uint32_t raw) {
    // Uses the host's own parameter class for the conversion, so tests can compare doubles
    // exactly. Clearing bit 0 turns a raw 7 into 6, as in a received sample.
    auto parameter = AddressedParameterFactory().createAddressedParameter(type, static_cast<int>(address));
    parameter->fastRead(Register{address, raw & ~1U});
    return parameter->getDouble();
}

// Evaluates the unit's own signal rule at a tick, which gives the raw value before the link. The
// address must be in the test image, as the result of find() is dereferenced. The last argument is
// what an echo signal would read from its source.
std::uint32_t rule(std::uint32_t address, std::uint64_t tick, std::uint32_t echoed = 0) {
    const ostrel::DeviceImage image = ostrel_test::testImage();
    return ostrel::sampleSignal(*image.find(address), tick, [&](std::uint32_t) { return echoed; });
}

// The decimation is an exponent: 1 gives a sample every 20 ticks, 4 every 160. The time is
// requested too and takes a slot of its own beside the signals.
HILDeviceController::ReadListConfiguration list(std::vector<std::string> signals, std::uint16_t decimation) {
    HILDeviceController::ReadListConfiguration configuration;
    configuration.signals = std::move(signals);
    configuration.decimation = decimation;
    configuration.withTime = true;
    return configuration;
}

// Counts matches that do not overlap, since the search resumes behind each one. The part must not
// be empty, or the position would never move on.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

} // namespace

TEST(UnitOverSimulatedBus, QueuedWritesToAnUnpluggedUnitAreDroppedOnceNotRetriedEveryPass) {
    // What the studio queues on a unit: a monitor's parameter write, the stop command, a new read list.
    const std::vector<std::pair<const char*, std::function<void(HILDeviceController&)>>> writes{
        {"parameter", [](HILDeviceController& c) { c.writeRawSignal("Gain", 7); }},
        {"stop", [](HILDeviceController& c) { c.stopRun(); }},
        {"read list", [](HILDeviceController& c) { c.setReadList(list({"Ramp"}, 3)); }},
    };
    // Each kind of write gets its own stack and log, so the counts below belong to that kind
    // alone.
    for (const auto& [name, write] : writes) {
        ostrel_test::LogCapture log(ostrel::PEEK);
        UnitStack stack;
        ASSERT_TRUE(stack.bootAndLoad());
        // The unit is running when it is unplugged, so the link breaks in the middle of normal
        // traffic.
        stack.sync([&] {
            stack.controller->setReadList(list({"Ramp", "Vout"}, 2));
            stack.controller->startRun();
        });
        ASSERT_TRUE(stack.flush());

        stack.bus.unplug(UnitStack::kSerial);
        // The first write after the unplugging is the one that may find the link broken. The init
        // capture gives the lambda a plain reference, as not every compiler lets it capture a
        // structured binding directly.
        stack.sync([&, &write = write] { write(*stack.controller); });
        ASSERT_TRUE(waitFor([&] { return stack.controller->getStreamController().linkBroken(); })) << name;
        // Taken only once the link is known to be broken, so the attempt that discovered it is
        // already in the count.
        const std::uint64_t attempts = stack.bridge->writeAttempts();
        // Each request waits for a pass of the write thread; a link that is retried would be written to every pass.
        for (int pass = 0; pass < 200; ++pass) {
            stack.sync([&, &write = write] { write(*stack.controller); });
        }
        EXPECT_EQ(stack.bridge->writeAttempts(), attempts) << name;
        // Dropped also means not kept: a queue that grew with every request would show here.
        EXPECT_EQ(stack.controller->getStreamController().queuedBytes(), 0u) << name;
        const std::string text = log.text();
        EXPECT_EQ(occurrences(text, "FT601 link broken SIM00001"), 1u) << name;
        EXPECT_EQ(occurrences(text, "the link to the unit is broken"), 1u) << name;
        // A small bound rather than an exact number: what matters is that 200 further requests do
        // not add an error each.
        EXPECT_LE(occurrences(text, "[ERROR]"), 3u) << name << "\n" << text.substr(0, 2000);
    }
}

// A parameter write reaches the unit three times and comes back three times; the log shows the read-back once.
TEST(UnitOverSimulatedBus, AWritesReadBackIsLoggedOnce) {
    UnitStack stack;
    ASSERT_TRUE(stack.bootAndLoad());
    // Opened after the boot, so read-backs from booting are not counted.
    ostrel_test::LogCapture log(ostrel::PEEK);
    stack.sync([&] {
        stack.controller->writeRawSignal("Gain", 12345);
        stack.controller->writeRawSignal("S0", 1); // answered after every copy of the first
    });
    // 272 is 0x110, the address of S0. Its read-back comes after all three copies of the Gain
    // write, so the count below cannot be taken too early.
    ASSERT_TRUE(waitFor([&] { return log.contains("Got read back: 272 with value: 1\n"); })) << log.text();
    const std::vector<Register> received = stack.unit->writesReceived();
    // All three copies did reach the unit, so the single log line (258 is 0x102, Gain) comes from
    // the host's logging and not from fewer writes.
    EXPECT_EQ(std::count(received.begin(), received.end(), Register{ostrel_test::kGain, 12345}), 3);
    EXPECT_EQ(occurrences(log.text(), "[PEEK] Got read back: 258 with value: 12345\n"), 1u) << log.text();
}

// A booted unit that does not run sends nothing: the read thread sleeps in its reads, which end by the pipe's
// time-out, rather than asking the bridge over and over. Each read looks at most three times (before, during and
// after its wait).
TEST(UnitOverSimulatedBus, AnIdleUnitsReadThreadSleepsInItsReads) {
    UnitStack stack;
    ASSERT_TRUE(stack.bootAndLoad());
    // Both counters are read as a baseline, because booting has already polled and ended reads.
    const std::uint64_t polls = stack.bridge->pollCount();
    const std::uint64_t ended = stack.bridge->endedReads();
    // Each read waits out the pipe's 500 ms: 6 s at the least.
    ASSERT_TRUE(waitFor([&] { return stack.bridge->readsEndedByTimeout() >= 12; }, 60s));
    const std::uint64_t reads = stack.bridge->endedReads() - ended;
    // With 12 reads ended, at most 39 polls are allowed. The extra three leave room for a read
    // that is still under way when the counters are taken.
    EXPECT_LE(stack.bridge->pollCount() - polls, 3 * reads + 3) << reads << " reads ended";
}

TEST(UnitOverSimulatedBus, AUnitUnpluggedWhileRunningIsLostAndStaysIdle) {
    ostrel_test::LogCapture log(ostrel::PEEK);
    UnitStack stack;
    ASSERT_TRUE(stack.bootAndLoad());
    stack.sync([&] {
        stack.controller->setReadList(list({"Ramp"}, 2));
        stack.controller->startRun();
    });
    ASSERT_TRUE(stack.flush());
    // 100 ticks at one sample every 40, which is enough for the first samples to arrive and prove
    // that the run is live.
    stack.unit->advance(1us);
    ASSERT_TRUE(waitFor([&] { return stack.recorder.count() > 0; }));
    EXPECT_FALSE(stack.controller->getDeviceState().lost);
    EXPECT_EQ(stack.controller->getDeviceState().state, 4);

    stack.bus.unplug(UnitStack::kSerial);
    // No write is queued after the unplugging, so the loss has to be noticed without one.
    ASSERT_TRUE(waitFor([&] { return stack.controller->getDeviceState().lost; }));
    HILDeviceStateDTO state = stack.controller->getDeviceState();
    EXPECT_EQ(state.state, 0) << "not running with no data";
    EXPECT_TRUE(stack.controller->isLost());
    // Kept to show below that the run-time clock stands still, which is why two doubles can be
    // compared for equality.
    const double elapsed = state.elapsedTime;

    // Nothing brings a lost unit back to life: the run command does nothing, a boot fails once and says so.
    stack.sync([&] { stack.controller->startRun(); });
    EXPECT_EQ(stack.controller->getDeviceState().state, 0);
    EXPECT_EQ(stack.controller->getDeviceState().elapsedTime, elapsed) << "the run-time clock stopped";
    // The call itself does not throw here. The failure arrives later through getBootError(), so it
    // has to be awaited.
    stack.sync([&] { stack.controller->bootImage(stack.imagePath); });
    ASSERT_TRUE(waitFor([&] { return !stack.controller->getBootError().empty(); }));
    EXPECT_NE(stack.controller->getBootError().find("Boot failed"), std::string::npos);
    EXPECT_TRUE(waitFor([&] { return stack.controller->getDeviceState().state == 0; }));
    EXPECT_TRUE(stack.controller->getDeviceState().lost);
    const std::string text = log.text();
    // One message for the whole test: neither the refused run nor the failed boot may report the
    // broken link again.
    EXPECT_EQ(occurrences(text, "the link to the unit is broken"), 1u) << text;
    EXPECT_EQ(occurrences(text, "FT_AbortPipe failed"), 0u) << text;
}

TEST(UnitOverSimulatedBus, BootsThroughTheBootLineWithProgressAndBecomesReady) {
    UnitStack stack;
    // Only the tables are loaded, since the boot itself is what this test watches.
    stack.loadTables();
    const auto image = ostrel_test::testImage().encode();
    // Queued without waiting for it, so that this thread is free to catch state 1 while the image
    // is still going out.
    stack.controller->addRequest([&stack] { stack.controller->bootImage(stack.imagePath); }, "load project");
    EXPECT_TRUE(waitFor([&] { return stack.controller->getDeviceState().state == 1; })) << "booting while it streams";
    ASSERT_TRUE(waitFor([&] { return stack.controller->getDeviceState().state == 2; }));
    const HILDeviceStateDTO state = stack.controller->getDeviceState();
    EXPECT_EQ(state.progress, 1.0);
    EXPECT_EQ(state.elapsedTime, 0.0);
    EXPECT_TRUE(stack.controller->getBootError().empty());

    // The line is low, goes high and is low again. A missing release or a second pulse would
    // change this history.
    EXPECT_EQ(stack.bridge->bootLineHistory(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(stack.bridge->hostBytes(), expand(image)) << "the image words and nothing else";
    EXPECT_TRUE(stack.unit->booted());
    EXPECT_EQ(stack.unit->image(), ostrel_test::testImage());
}

// Ready (state 2) comes from the unit's boot report, never from the image merely being through: the unit's answer is
// held on the wire while the host has sent everything, and only its arrival decides.
TEST(UnitOverSimulatedBus, AWrongImageIsRefusedByTheUnitAndNeverReady) {
    auto corrupt = ostrel_test::testImage().encode();
    // One flipped bit leaves the length as it was, so the unit can only notice it from the
    // content. The next case is the opposite: intact bytes, but four too few.
    corrupt[40] ^= 0x10;
    auto truncated = ostrel_test::testImage().encode();
    truncated.resize(truncated.size() - 4);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool taken;
    } cases[] = {
        {"corrupt", corrupt, false},
        {"truncated", truncated, false},
        {"no image at all", {'h', 'e', 'l', 'l', 'o', '!', '!', '!'}, false},
        {"good", ostrel_test::testImage().encode(), true},
    };
    for (const auto& c : cases) {
        ostrel_test::LogCapture log(ostrel::PEEK);
        UnitStack stack(c.bytes);
        stack.loadTables();
        // Watches the state as the control bar would, for the whole boot.
        std::atomic<bool> watching{true};
        // Latches a ready state even if it lasts only a moment, which a single look at the end of
        // the boot would miss.
        std::atomic<bool> sawReady{false};
        std::thread watcher([&] {
            while (watching.load()) {
                if (stack.controller->getDeviceState().state == 2) {
                    sawReady = true;
                }
                std::this_thread::yield();
            }
        });

        // Must come before the boot request, or the unit's report could slip through before the
        // checks below.
        stack.bridge->holdReads(true);
        stack.sync([&stack] { stack.controller->bootImage(stack.imagePath); });
        const auto answered = c.taken ? SimulatedImageUnit::BootState::Booted : SimulatedImageUnit::BootState::Refused;
        // Waits for both ends: the unit has made up its mind, and the host has sent everything.
        // Only then does state 1 prove that the host is waiting for the report.
        ASSERT_TRUE(waitFor([&] { return stack.unit->bootState() == answered; })) << c.name;
        ASSERT_TRUE(waitFor([&] { return stack.controller->getDeviceState().progress == 1.0; })) << c.name;
        stack.sync([] {}); // a whole pass of the write thread after the image went through
        stack.sync([] {});
        EXPECT_EQ(stack.controller->getDeviceState().state, 1) << c.name << ": the report has not been read yet";
        EXPECT_FALSE(sawReady.load()) << c.name;

        stack.bridge->holdReads(false);
        if (c.taken) {
            EXPECT_TRUE(waitFor([&] { return stack.controller->getDeviceState().state == 2; })) << c.name;
            EXPECT_TRUE(stack.controller->getBootError().empty()) << c.name;
        } else {
            ASSERT_TRUE(waitFor([&] { return !stack.controller->getBootError().empty(); })) << c.name;
            EXPECT_EQ(stack.controller->getBootError(), "The unit refused the device image");
            // The watcher keeps running until the state has fallen back to 0, so the check after
            // the join covers the whole refused boot.
            EXPECT_TRUE(waitFor([&] { return stack.controller->getDeviceState().state == 0; })) << c.name;
            EXPECT_FALSE(stack.unit->bootError().empty()) << c.name;
            EXPECT_TRUE(log.contains("[ERROR]")) << c.name;
        }
        watching = false;
        // Joined before the flag is read for the last time, so no late observation is missed.
        watcher.join();
        if (!c.taken) {
            EXPECT_FALSE(sawReady.load()) << c.name << ": a refused image is never ready, not even for a moment";
        }
    }
}

TEST(UnitOverSimulatedBus, AUnitThatNeverReportsOnItsImageIsNotReady) {
    ostrel_test::LogCapture log(ostrel::PEEK);
    UnitStack stack;
    stack.loadTables();
    stack.bridge->holdReads(true); // the report never arrives
    stack.sync([&stack] { stack.controller->bootImage(stack.imagePath); });
    // The controller gives up after kBootReportTimeout. The 5 s on top are slack for a slow
    // machine.
    ASSERT_TRUE(waitFor([&] { return !stack.controller->getBootError().empty(); },
                        HILDeviceController::kBootReportTimeout + 5s));
    EXPECT_EQ(stack.controller->getBootError(), "The unit did not report whether it took the device image");
    EXPECT_EQ(stack.controller->getDeviceState().state, 0);
    // The unit may well have taken the image, but without its report the host does not count it as
    // booted.
    EXPECT_FALSE(stack.controller->isBooted());
}

TEST(UnitOverSimulatedBus, AnEmptyImageIsRefusedBeforeTheBootLineMoves) {
    UnitStack stack(std::vector<std::uint8_t>{});
    // The exception is raised on the write thread and sync() passes it on to the caller. The same
    // failure is also kept as the boot error, which is checked below.
    EXPECT_THROW(stack.sync([&stack] { stack.controller->bootImage(stack.imagePath); }), std::runtime_error);
    // An empty history shows that the refusal came first: the unit was not put into boot mode for
    // an image that could not follow.
    EXPECT_TRUE(stack.bridge->bootLineHistory().empty());
    EXPECT_EQ(stack.controller->getDeviceState().state, 0);
    EXPECT_NE(stack.controller->getBootError().find("empty"), std::string::npos);
}

TEST(UnitOverSimulatedBus, ABootWriteThatFailsEndsTheBootVisiblyAndAShortOneIsCompleted) {
    {
        ostrel_test::LogCapture log(ostrel::PEEK);
        UnitStack stack;
        // Armed before the boot, so the failure hits the image transfer.
        stack.bridge->failNextWrites(1);
        stack.sync([&stack] { stack.controller->bootImage(stack.imagePath); });
        ASSERT_TRUE(waitFor([&] { return !stack.controller->getBootError().empty(); }));
        EXPECT_NE(stack.controller->getBootError().find("Boot failed"), std::string::npos);
        EXPECT_EQ(stack.controller->getDeviceState().state, 0);
        EXPECT_FALSE(stack.controller->isBooted());
        // A boot line left high would keep the unit waiting for an image, so the error path has to
        // lower it as well.
        EXPECT_FALSE(stack.bridge->bootLineHistory().back()) << "the boot line is released";
        EXPECT_FALSE(stack.unit->booted());
    }
    {
        ostrel_test::LogCapture log(ostrel::PEEK);
        UnitStack stack;
        // The bridge takes only part of the next write without failing it. The host must go on
        // from where the write ended.
        stack.bridge->shortenNextWrite(100);
        ASSERT_TRUE(stack.boot());
        EXPECT_TRUE(stack.unit->booted());
        // Exact equality rules out both mistakes after a short write: a gap, and bytes sent twice.
        EXPECT_EQ(stack.bridge->hostBytes(), expand(ostrel_test::testImage().encode()));
    }
}

TEST(UnitOverSimulatedBus, PlayAndStopAreTheseFramesEachSentThreeTimes) {
    UnitStack stack;
    ASSERT_TRUE(stack.bootAndLoad());
    // The list is set and flushed before the mark is taken, so its own register writes are not
    // counted among those of the start.
    stack.sync([&] { stack.controller->setReadList(list({"Ramp", "Vout"}, 2)); });
    ASSERT_TRUE(stack.flush());
    std::size_t mark = stack.unit->writesReceived().size();

    stack.sync([&] { stack.controller->startRun(); });
    ASSERT_TRUE(stack.flush());
    EXPECT_EQ(stack.controller->getDeviceState().state, 4);
    const std::uint32_t start = ReadListConfigurator::startWord(2, 1, 3);
    // Pins the word as a literal. Comparing only with startWord() would let a change of the
    // encoding pass unnoticed, as both sides would change together.
    EXPECT_EQ(start, 0x1000313u);
    // Two registers, three copies each. The size is awaited first because the writes arrive on
    // another thread.
    ASSERT_TRUE(waitFor([&] { return writesSince(stack, mark).size() == 6; }));
    // The read-back configuration goes ahead of the run command, so the stream is set up by the
    // time the unit starts to run.
    EXPECT_TRUE(sameRegisters(writesSince(stack, mark),
                              thrice({{ostrel_test::kReadBackConfig, start}, {ostrel_test::kGlobalControl, 1}})));
    EXPECT_TRUE(stack.unit->running());
    EXPECT_TRUE(stack.unit->streaming());

    mark = stack.unit->writesReceived().size();
    stack.sync([&] { stack.controller->stopRun(); });
    ASSERT_TRUE(stack.flush());
    EXPECT_EQ(stack.controller->getDeviceState().state, 2);
    ASSERT_TRUE(waitFor([&] { return writesSince(stack, mark).size() == 9; }));
    // Three different writes, nine frames. The two GlobalControl values go to the same address, so
    // their order decides what the register holds in the end.
    EXPECT_TRUE(sameRegisters(writesSince(stack, mark), thrice({{ostrel_test::kGlobalControl, 3},
                                                                {ostrel_test::kGlobalControl, 0},
                                                                {ostrel_test::kReadBackConfig, 0xFF03}})));
    EXPECT_FALSE(stack.unit->running());
    EXPECT_FALSE(stack.unit->streaming());
    EXPECT_TRUE(waitFor([&] { return stack.controller->writeOperationsCompleted(); })) << "every write read back";
}

TEST(UnitOverSimulatedBus, StreamsTheReadListWithExactValuesAndUnitTimeStamps) {
    UnitStack stack;
    ASSERT_TRUE(stack.bootAndLoad());
    stack.sync([&] { stack.controller->setReadList(list({"Ramp", "Vout", "GainEcho"}, 1)); });
    stack.sync([&] { stack.controller->startRun(); });
    ASSERT_TRUE(stack.flush());
    ASSERT_TRUE(waitFor([&] { return stack.unit->streaming() && stack.unit->running(); }));
    EXPECT_EQ(stack.unit->samplePeriod(), 20u);

    stack.unit->advance(10us); // 1000 ticks: samples at 0, 20, ..., 1000
    // Both ends of the interval are sampled: 1000 / 20 + 1 = 51.
    ASSERT_TRUE(waitFor([&] { return stack.recorder.count() == 51; })) << stack.recorder.count();
    const auto samples = stack.recorder.taken();
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const std::uint64_t tick = 20 * k;
        ASSERT_EQ(samples[k].values.size(), 3u);
        EXPECT_NEAR(samples[k].time, static_cast<double>(tick) * 1e-8, 1e-12) << k;
        // Both sides went through the same conversion, so exact equality holds. Only the time
        // stamps need a tolerance.
        EXPECT_EQ(samples[k].values[0], converted("Integer", ostrel_test::kRamp, rule(ostrel_test::kRamp, tick)));
        EXPECT_EQ(samples[k].values[1], converted("Voltage", ostrel_test::kVoltage, rule(ostrel_test::kVoltage, tick)));
        // The echoed Gain is still at its initial raw 131070, which is even, so losing bit 0 does
        // not disturb the 2.0.
        EXPECT_EQ(samples[k].values[2], 2.0);
    }

    // A written parameter shows up in the signal that echoes it.
    stack.sync([&] { EXPECT_TRUE(stack.controller->writeRawSignal("Gain", 4 * 65535)); });
    ASSERT_TRUE(stack.flush());
    // The register must have changed before time moves on, or the next sample could still carry
    // the old gain.
    ASSERT_TRUE(waitFor([&] { return stack.unit->registerValue(ostrel_test::kGain) == 4u * 65535u; }));
    // 20 ticks, so exactly one more sample, at tick 1020.
    stack.unit->advance(200ns);
    ASSERT_TRUE(waitFor([&] { return stack.recorder.count() == 52; }));
    EXPECT_NEAR(stack.recorder.taken().back().values[2], 4.0, 1e-4);
    EXPECT_NEAR(stack.recorder.taken().back().time, 1020e-8, 1e-12);
}

// Each step of the index halves the speed: 1000 ns are 100 ticks at index 0, 50 at index 1, and 12
// at index 3, where 12.5 is rounded down.
TEST(UnitOverSimulatedBus, TheUnitHonoursTheExecutionSpeed) {
    for (const auto& [index, ticks] :
         std::vector<std::pair<unsigned long, std::uint64_t>>{{0, 100}, {1, 50}, {3, 12}}) {
        UnitStack stack;
        ASSERT_TRUE(stack.bootAndLoad());
        stack.sync([&, index = index] {
            stack.controller->setExecutionIndex(index);
            stack.controller->startRun();
        });
        ASSERT_TRUE(stack.flush());
        // Time moved before the unit runs would not count as ticks, so the start is awaited first.
        ASSERT_TRUE(waitFor([&] { return stack.unit->running(); }));
        stack.unit->advance(1000ns);
        EXPECT_EQ(stack.unit->ticks(), ticks) << index;
    }
}

TEST(UnitOverSimulatedBus, AListOfTwentyStreamsFourteenSignalsAndTheTime) {
    UnitStack stack;
    ASSERT_TRUE(stack.bootAndLoad());
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i) {
        twenty.push_back("S" + std::to_string(i));
    }
    // Opened before the list is set, because the message about the dropped signals is logged
    // during that call.
    ostrel_test::LogCapture log(ostrel::PEEK);
    stack.sync([&] { stack.controller->setReadList(list(twenty, 0)); });
    EXPECT_TRUE(log.contains("setReadList: 20 signals requested, device holds 14; dropping the rest"));
    stack.sync([&] { stack.controller->startRun(); });
    ASSERT_TRUE(stack.flush());
    ASSERT_TRUE(waitFor([&] { return stack.unit->streaming(); }));
    const auto addresses = stack.unit->readListAddresses();
    // 14 signals and the time. The signals kept are the first of the request, in its order, and
    // the time takes the last slot.
    ASSERT_EQ(addresses.size(), 15u);
    EXPECT_EQ(addresses.front(), ostrel_test::kExtraFirst);
    EXPECT_EQ(addresses[13], ostrel_test::kExtraFirst + 13);
    EXPECT_EQ(addresses.back(), ostrel_test::kTimeLow);

    // 10 ticks at decimation 0 give samples at ticks 0 and 10.
    stack.unit->advance(100ns);
    ASSERT_TRUE(waitFor([&] { return stack.recorder.count() == 2; }));
    // The time slot is not among the values, as it becomes the sample's time stamp.
    EXPECT_EQ(stack.recorder.taken().back().values.size(), 14u);
}

TEST(UnitOverSimulatedBus, ATriggeredCaptureReplaysItsHistoryWhenTheEdgeComes) {
    UnitStack stack;
    ASSERT_TRUE(stack.bootAndLoad());
    // The ramp equals the tick here, so the trigger level can be read as a point in time.
    auto configuration = list({"Ramp"}, 4); // one sample every 160 ticks
    configuration.triggerEnabled = true;
    configuration.triggerSignal = "Ramp";
    configuration.triggerLevel = 50000;
    stack.sync([&] { stack.controller->setReadList(configuration); });
    stack.sync([&] { stack.controller->startRun(); });
    ASSERT_TRUE(stack.flush());
    ASSERT_TRUE(waitFor([&] { return stack.unit->running(); }));

    stack.unit->advance(400us); // up to tick 40000: below the level, all kept back
    // Draining makes sure the samples have come through the host, so a count of 0 means kept back
    // and not merely late.
    ASSERT_TRUE(stack.drain());
    EXPECT_EQ(stack.recorder.count(), 0u);
    stack.unit->advance(200us); // to tick 60000; the edge is the first sample above 50000, at 50080
    // All samples from tick 0 on are delivered, not just those from the edge: 60000 / 160 + 1 =
    // 376. The edge is sample 313, as 313 * 160 = 50080 while sample 312 is still at 49920.
    ASSERT_TRUE(waitFor([&] { return stack.recorder.count() == 376; })) << stack.recorder.count();
    const auto samples = stack.recorder.taken();
    for (std::size_t k = 0; k < samples.size(); ++k) {
        EXPECT_EQ(samples[k].values[0], static_cast<double>(160 * k)) << k;
        // The replayed samples keep the unit's time stamps and are not renumbered from the edge.
        EXPECT_NEAR(samples[k].time, 160e-8 * static_cast<double>(k), 1e-12);
    }
    // The capture ends with its replay, so the reader no longer holds samples back.
    EXPECT_FALSE(stack.controller->getSignalReader().capturing());
}

TEST(UnitOverSimulatedBus, ARealTimeUnitStreamsWhileItRunsAndStopsWithIt) {
    UnitStack stack(ostrel_test::testImage().encode(), SimulatedImageUnit::Clock::RealTime);
    ASSERT_TRUE(stack.bootAndLoad());
    stack.sync([&] { stack.controller->setReadList(list({"Pulse", "Ramp"}, 12)); }); // every 409.6 us
    stack.sync([&] { stack.controller->startRun(); });
    ASSERT_TRUE(waitFor([&] { return stack.recorder.count() >= 20; }));
    EXPECT_GT(stack.controller->getDeviceState().elapsedTime, 0.0);
    stack.sync([&] { stack.controller->stopRun(); });
    ASSERT_TRUE(stack.flush());
    ASSERT_TRUE(waitFor([&] { return !stack.unit->running(); }));
    EXPECT_FALSE(stack.unit->streaming());
    // Lets samples already on their way arrive before the counts are taken, or they would look
    // like samples sent after the stop.
    ASSERT_TRUE(stack.drain());
    const std::size_t stopped = stack.recorder.count();
    const std::uint64_t sent = stack.unit->samplesSent();
    ASSERT_TRUE(stack.drain()); // the unit's real-time clock has moved on meanwhile
    EXPECT_EQ(stack.unit->samplesSent(), sent) << "the unit sends nothing after the stop";
    EXPECT_EQ(stack.recorder.count(), stopped) << "and the host delivers nothing more";

    const auto samples = stack.recorder.taken();
    for (std::size_t k = 1; k < samples.size(); ++k) {
        const double step = samples[k].time - samples[k - 1].time;
        // Checked separately because a step of zero would pass the remainder test below.
        EXPECT_GT(step, 0.0) << k;
        // The added 1e-9 keeps a step that is rounded slightly short of a full period from giving
        // a remainder of almost a whole period. Gaps of several periods pass.
        EXPECT_NEAR(std::fmod(step + 1e-9, 4096e-7), 0.0, 2e-9) << "whole sample periods, " << k;
    }
}

// Bytes lost on the link and stray bytes on it: the host finds the unit's frames again, goes on with exact values
// and confirms the next writes, and says once how much it skipped.
TEST(UnitOverSimulatedBus, AfterLostAndStrayBytesTheStreamIsFoundAgainAndTheSkipIsSaid) {
    ostrel_test::LogCapture log(ostrel::WARNING);
    UnitStack stack;
    ASSERT_TRUE(stack.bootAndLoad());
    stack.sync([&] {
        stack.controller->setReadList(list({"Ramp", "Vout"}, 1));
        stack.controller->startRun();
    });
    ASSERT_TRUE(stack.flush());
    ASSERT_TRUE(waitFor([&] { return stack.unit->streaming() && stack.unit->running(); }));
    stack.unit->advance(200ns); // samples at ticks 0, 20
    ASSERT_TRUE(waitFor([&] { return stack.recorder.count() == 2; }));

    // A single byte shifts everything behind it off the word boundary, so the host has to find the
    // alignment again and not just skip a word.
    stack.bridge->injectGarbage({0xEE}); // one stray byte
    stack.unit->advance(400ns);          // ticks 40, 60
    // Awaited before the loss is armed, so the six bytes are taken from the frame at tick 80 and
    // not from an earlier one.
    ASSERT_TRUE(waitFor([&] { return stack.recorder.count() == 4; }));
    stack.bridge->dropNextBytes(6); // the frame at tick 80 loses six bytes
    stack.unit->advance(200ns);
    // Six bytes lost and three added: the second fault follows the damaged frame directly, and the
    // host has to recover from both together.
    stack.bridge->injectGarbage({0x01, 0x05, 0xAA});
    stack.unit->advance(1us); // ticks 100 to 180
    // Waits for the time stamp of the last sample instead of a count, because how many samples
    // survive is what is being tested. Multiplying by 1e8 turns seconds into ticks.
    ASSERT_TRUE(waitFor([&] {
        const auto taken = stack.recorder.taken();
        return !taken.empty() && std::llround(taken.back().time * 1e8) == 180;
    })) << stack.recorder.count();
    const auto samples = stack.recorder.taken();
    // Only the frame that lost its bytes is missing.
    ASSERT_EQ(samples.size(), 9u);
    for (const TimedMultiSignalSample& sample : samples) {
        const auto tick = static_cast<std::uint64_t>(std::llround(sample.time * 1e8));
        EXPECT_NE(tick, 80u);
        EXPECT_EQ(sample.values[0], converted("Integer", ostrel_test::kRamp, rule(ostrel_test::kRamp, tick))) << tick;
        EXPECT_EQ(sample.values[1], converted("Voltage", ostrel_test::kVoltage, rule(ostrel_test::kVoltage, tick)))
            << tick;
    }
    ASSERT_TRUE(stack.drain()) << "a write after the faults is read back and confirmed";
    EXPECT_GE(occurrences(log.text(), "[WARNING] Stream: skipped "), 1u) << log.text();
    EXPECT_GT(stack.controller->getParser().getSkippedBytes(), 0u);
}

// A unit that stops answering: the write it does not read back becomes the unit's write fault, which its state
// carries to the screens and its listeners hear of; the next run starts without it.
TEST(UnitOverSimulatedBus, AWriteTheUnitDoesNotConfirmBecomesTheUnitsWriteFault) {
    // Stands in for the host's clock, so the 2 s limit is tested without waiting. It is declared
    // ahead of the stack and therefore outlives it.
    ostrel_test::HandRunClock run;
    UnitStack stack(ostrel_test::testImage().encode(), SimulatedImageUnit::Clock::Stepped, run.reader());
    ASSERT_TRUE(stack.bootAndLoad());
    std::vector<std::string> heard;
    std::mutex heardMutex;
    auto owner = std::make_shared<int>(0);
    stack.controller->addWriteFaultListener(owner, [&](const std::string& fault) {
        // The listener may be called on another thread than this one, hence the mutex around every
        // access to the list.
        std::lock_guard<std::mutex> guard(heardMutex);
        heard.push_back(fault);
    });
    stack.sync([&] {
        stack.controller->setReadList(list({"Ramp"}, 4));
        stack.controller->startRun();
    });
    ASSERT_TRUE(stack.drain());
    // Well beyond the limit, but drain() has seen the writes confirmed. The empty request that
    // follows gives the write thread a pass at the new time.
    run.advance(5s);
    stack.sync([] {});
    EXPECT_TRUE(stack.controller->getDeviceState().writeFault.empty()) << "what was read back is no fault";

    ostrel_test::LogCapture log(ostrel::ERROR);
    // The unit still receives writes, but its answers no longer reach the host.
    stack.bridge->holdReads(true);
    stack.sync([&] { stack.controller->writeRawSignal("Gain", 6 * 65535); });
    ASSERT_TRUE(stack.flush());
    // Shows that the write did arrive, so what is missing is only its confirmation. The clock
    // moves after that, with the write already sent.
    ASSERT_TRUE(waitFor([&] { return stack.unit->registerValue(ostrel_test::kGain) == 6u * 65535u; }));
    run.advance(1s);
    stack.sync([] {});
    EXPECT_TRUE(stack.controller->getDeviceState().writeFault.empty()) << "not yet: the unit has 2 s";
    // 3 s since the write in all, which is past the limit of 2 s.
    run.advance(2s);
    ASSERT_TRUE(waitFor([&] { return !stack.controller->getDeviceState().writeFault.empty(); }));
    const std::string fault =
        "The unit did not confirm a register write (the last: Gain); the link to it may be overloaded or broken.";
    EXPECT_EQ(stack.controller->getDeviceState().writeFault, fault);
    EXPECT_EQ(stack.controller->getUnconfirmedWrites(), 1u);
    EXPECT_TRUE(log.contains("[ERROR] Unit SIM00001: the unit did not confirm the write of Gain = " +
                             std::to_string(6 * 65535) + " within 2 s\n"))
        << log.text();
    // The listeners hear of it once it is published.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> guard(heardMutex);
        return !heard.empty();
    }));
    {
        std::lock_guard<std::mutex> guard(heardMutex);
        // One unconfirmed write makes one notification, with the same text as the state shows.
        EXPECT_EQ(heard, std::vector<std::string>{fault});
    }

    // The earlier fault is still standing, so this write adds to it: the count becomes 2 and the
    // message changes to its plural form.
    stack.sync([&] { stack.controller->writeRawSignal("Gain", 7 * 65535); });
    run.advance(3s);
    const std::string second =
        "The unit did not confirm 2 register writes (the last: Gain); the link to it may be overloaded or broken.";
    ASSERT_TRUE(waitFor([&] { return stack.controller->getDeviceState().writeFault == second; }))
        << stack.controller->getDeviceState().writeFault;
    EXPECT_EQ(stack.controller->getUnconfirmedWrites(), 2u);

    // Answers flow again before the new run, so its own writes can be confirmed and raise no fault
    // of their own.
    stack.bridge->holdReads(false);
    stack.sync([&] {
        stack.controller->stopRun();
        stack.controller->startRun();
    });
    // Cleared by starting the next run. Until then the fault stays in the state.
    EXPECT_TRUE(stack.controller->getDeviceState().writeFault.empty());
}
