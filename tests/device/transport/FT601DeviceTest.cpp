/*
 * Drives an FT601Device against a simulated bus and bridge in place of hardware. Opening queues
 * six asynchronous reads; each read() collects the current slot, queues it again and moves on to
 * the next. Tests emit bytes from the simulated unit or inject driver faults, then check the
 * returned bytes, the bridge's counters and the log. Repeated failures or an unplugged bridge mark
 * the link broken, after which reads and writes return nothing.
 */
#include <gtest/gtest.h>

#include "device/transport/FT601Device.h"
#include "platform/SimulatedBus.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

using ostrel::platform::DriverStatus;
using ostrel::platform::kReadPipe;
using ostrel::platform::kWritePipe;
using ostrel::platform::SimulatedBridge;
using ostrel::platform::SimulatedBus;

namespace {

using Bytes = std::vector<std::uint8_t>;

class FT601DeviceTest : public ::testing::Test {
protected:
    // The bridge is a reference to an object the bus hands out, so bus must stay declared before
    // it.
    FT601DeviceTest() : bridge(bus.addBridge("SIM00001")) {}

    // The constructor itself opens the bridge. A failure is not thrown but shows in isOpen(), so
    // tests can inspect a device that never opened.
    std::unique_ptr<FT601Device> open() { return std::make_unique<FT601Device>("SIM00001", mutex, bus); }

    // Only the first size bytes belong to this read, whatever the length of data. They are copied
    // because read() returns a reference to a buffer.
    static Bytes delivered(const StreamReadBuffer& result) {
        return Bytes(result.data.begin(), result.data.begin() + static_cast<std::ptrdiff_t>(result.size));
    }

    // Polls until something arrives (at most a few rounds of the six slots).
    static Bytes readSome(FT601Device& device) {
        for (int i = 0; i < 4 * FT601Device::kSlotCount; ++i) {
            const StreamReadBuffer& result = device.read();
            if (result.size != 0) {
                return delivered(result);
            }
        }
        return {};
    }

    SimulatedBus bus;
    SimulatedBridge& bridge;
    std::mutex mutex;
};

} // namespace

TEST_F(FT601DeviceTest, OpeningPreparesTheBridge) {
    auto device = open();
    EXPECT_TRUE(device->isOpen());
    EXPECT_TRUE(bridge.isOpen());
    EXPECT_EQ(bridge.pipeTimeout(kReadPipe), 500u);
    EXPECT_EQ(bridge.pipeTimeout(kWritePipe), 500u);
    // All six reads are queued by opening alone, before anyone calls read().
    EXPECT_EQ(bridge.outstandingReads(), 6u);
    EXPECT_EQ(device->getCurrentSlot(), 0);
    EXPECT_FALSE(device->linkBroken());
}

// A reader with nothing to read sleeps in the read, as on the real bridge: the read comes back only when its transfer
// ends, here by the read pipe's time-out, empty; the next slot's turn follows.
TEST_F(FT601DeviceTest, AReadWithNothingToDeliverWaitsForThePipesTimeOut) {
    // The clock starts before opening because the reads are queued there. Started afterwards, it
    // could show slightly less than the 500 ms time-out.
    const auto opened = std::chrono::steady_clock::now();
    auto device = open();
    EXPECT_EQ(device->read().size, 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - opened, std::chrono::milliseconds(500));
    EXPECT_EQ(device->getCurrentSlot(), 1);
}

TEST_F(FT601DeviceTest, ReadHarvestsTheSixSlotsInTurn) {
    auto device = open();
    bridge.unit().emitBytes({1, 2, 3});
    EXPECT_EQ(delivered(device->read()), (Bytes{1, 2, 3}));
    EXPECT_EQ(device->getCurrentSlot(), 1);
    EXPECT_EQ(bridge.outstandingReads(), 6u); // re-armed

    // A transfer that ends with no bytes still moves on.
    bridge.endNextReadsEmpty(1);
    EXPECT_EQ(device->read().size, 0u);
    EXPECT_EQ(device->getCurrentSlot(), 2);
    // The simulated time-out ends the transfer at once, so this step does not wait the 500 ms. It
    // advances the slot just as an empty transfer does.
    bridge.endNextReadsByTimeout(1);
    EXPECT_EQ(device->read().size, 0u);
    EXPECT_EQ(device->getCurrentSlot(), 3);

    // Three reads have used slots 0 to 2, so these three finish the round, one byte for each slot.
    for (int i = 3; i < 6; ++i) {
        bridge.unit().emitBytes({static_cast<std::uint8_t>(i)});
        EXPECT_EQ(delivered(device->read()), Bytes{static_cast<std::uint8_t>(i)});
    }
    EXPECT_EQ(device->getCurrentSlot(), 0); // after slot 5 comes slot 0
}

TEST_F(FT601DeviceTest, LargeBurstsArriveWholeAndInOrder) {
    auto device = open();
    Bytes stream(3 * FT601Device::kSlotSize + 1000);
    // The byte values wrap from 255 to 0. Since 70,000 leaves a remainder of 112 when divided by
    // 256, the second burst starts at 112 and not at 0, and swapping it with the first would show.
    std::iota(stream.begin(), stream.end(), 0);
    for (std::size_t i = 0; i < stream.size(); i += 70000) {
        bridge.unit().emitBytes(
            Bytes(stream.begin() + static_cast<std::ptrdiff_t>(i),
                  stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), i + 70000))));
    }
    Bytes received;
    for (int i = 0; i < 10; ++i) {
        const Bytes part = delivered(device->read());
        EXPECT_LE(part.size(), FT601Device::kSlotSize);
        received.insert(received.end(), part.begin(), part.end());
    }
    EXPECT_EQ(received, stream);
}

TEST_F(FT601DeviceTest, AReadSlotThatFailsToRearmIsRetried) {
    ostrel_test::LogCapture log(ostrel::PEEK);
    auto device = open();
    // One failed attempt is absorbed by the immediate retry.
    bridge.failNextReadStarts(1);
    bridge.unit().emitBytes({1});
    EXPECT_EQ(delivered(device->read()), Bytes{1});
    EXPECT_EQ(bridge.outstandingReads(), 6u);
    EXPECT_FALSE(log.contains("FT601 bad FT_ReadPipeAsync"));

    // A slot that fails every attempt of one turn is queued again in its next turn; the data keeps its order and
    // its old transfer is not delivered again.
    bridge.failNextReadStarts(FT601Device::kRearmAttempts);
    bridge.unit().emitBytes({2});
    EXPECT_EQ(delivered(device->read()), Bytes{2}); // slot 1, not re-armed
    EXPECT_TRUE(log.contains("FT601 bad FT_ReadPipeAsync SIM00001 FT_STATUS: 4"));
    EXPECT_EQ(bridge.outstandingReads(), 5u);
    Bytes received;
    // Polling goes on at slot 2, so the sixth poll is slot 1's next turn, where it is queued
    // again. Twelve polls give each slot two turns.
    for (int i = 0; i < 12; ++i) {
        bridge.unit().emitBytes({static_cast<std::uint8_t>(10 + i)});
        const Bytes part = delivered(device->read());
        received.insert(received.end(), part.begin(), part.end());
    }
    EXPECT_FALSE(device->linkBroken());
    EXPECT_EQ(bridge.outstandingReads(), 6u);
    // Every byte exactly once, in order (the poll that re-armed slot 1 left its byte for the next slot).
    Bytes expected(12);
    std::iota(expected.begin(), expected.end(), 10);
    EXPECT_EQ(received, expected);
}

TEST_F(FT601DeviceTest, ASlotThatKeepsFailingBreaksTheLink) {
    ostrel_test::LogCapture log(ostrel::PEEK);
    auto device = open();
    // Far more failures than the loop can use up, so no slot ever manages to queue its read again.
    bridge.failNextReadStarts(1000);
    bridge.unit().emitBytes({1, 2});
    EXPECT_EQ(delivered(device->read()), (Bytes{1, 2}));
    // A slot has one turn in six polls, so this bound gives each slot kRearmTurns turns in which
    // to fail. The loop stops as soon as the link is given up.
    for (int i = 0; i < 6 * FT601Device::kRearmTurns && !device->linkBroken(); ++i) {
        bridge.unit().emitBytes({9});
        device->read();
    }
    EXPECT_TRUE(device->linkBroken());
    EXPECT_TRUE(log.contains("FT601 link broken SIM00001"));
    bridge.unit().emitBytes({7});
    // A broken link delivers nothing, even though the unit has just sent a byte.
    EXPECT_EQ(device->read().size, 0u);
}

TEST_F(FT601DeviceTest, UnpluggingBreaksTheLink) {
    auto device = open();
    bus.unplug("SIM00001");
    // Losing the bridge breaks the link at the first read, without the repeated turns that a
    // failing slot is allowed.
    EXPECT_EQ(device->read().size, 0u);
    EXPECT_TRUE(device->linkBroken());
    EXPECT_EQ(device->write(Bytes(8, 0)), 0u);
}

// A link that can no longer take bytes is given up once: it says so once and later writes never reach the driver.
TEST(FT601DeviceWrites, ALinkThatTakesNoBytesBreaksOnceAndIsNotRetried) {
    // An unplugged bridge breaks the link on the first write. Refused writes are tolerated
    // kFailedWritesBeforeBroken times, and the one after that breaks it, hence the + 1.
    const struct {
        const char* name;
        std::function<void(SimulatedBus&, SimulatedBridge&)> fault;
        std::uint64_t attemptsUntilBroken;
    } cases[] = {
        {"unplugged", [](SimulatedBus& bus, SimulatedBridge&) { bus.unplug("SIM00001"); }, 1},
        {"refusing every write", [](SimulatedBus&, SimulatedBridge& b) { b.failNextWrites(1000); },
         FT601Device::kFailedWritesBeforeBroken + 1},
    };
    for (const auto& c : cases) {
        ostrel_test::LogCapture log(ostrel::PEEK);
        // Each case has its own bus, bridge and device, so the attempt counter starts from zero
        // and no fault carries over.
        SimulatedBus bus;
        SimulatedBridge& bridge = bus.addBridge("SIM00001");
        std::mutex mutex;
        FT601Device device("SIM00001", mutex, bus);
        c.fault(bus, bridge);
        std::uint64_t attempts = 0;
        // The cap of 100 turns a link that never breaks into a failed check instead of an endless
        // loop.
        while (!device.linkBroken() && attempts < 100) {
            EXPECT_EQ(device.write(Bytes(8, 1)), 0u) << c.name;
            ++attempts;
        }
        EXPECT_TRUE(device.linkBroken()) << c.name;
        EXPECT_EQ(attempts, c.attemptsUntilBroken) << c.name;
        // The bridge counts the writes that reached it, which must match the calls made up to the
        // break.
        EXPECT_EQ(bridge.writeAttempts(), c.attemptsUntilBroken) << c.name;

        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(device.write(Bytes(8, 1)), 0u) << c.name;
        }
        EXPECT_EQ(bridge.writeAttempts(), c.attemptsUntilBroken) << c.name << ": no write reaches a broken link";
        const std::string text = log.text();
        std::size_t broken = 0;
        for (auto at = text.find("FT601 link broken SIM00001"); at != std::string::npos;
             at = text.find("FT601 link broken SIM00001", at + 1)) {
            ++broken;
        }
        EXPECT_EQ(broken, 1u) << c.name;
        // The bound uses only the attempts before the break, although 100 more writes followed.
        // For the unplugged case that allows three lines for 101 calls, so writes to a broken link
        // cannot each log one.
        EXPECT_LE(static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')), 3 * attempts) << c.name;
    }
}

TEST_F(FT601DeviceTest, WritesAndTheirFailures) {
    ostrel_test::LogCapture log(ostrel::PEEK);
    auto device = open();
    const Bytes frame{0x00, 0x00, 0x05, 0x00, 0x73, 0x01, 0x00, 0x00};
    EXPECT_EQ(device->write(frame), 8u);
    EXPECT_EQ(bridge.unit().registerValue(5), 1u);
    // An empty write sends nothing and is not treated as a failure: the byte count stays at 8 and
    // nothing is aborted.
    EXPECT_EQ(device->write({}), 0u);
    EXPECT_EQ(bridge.hostBytes().size(), 8u);
    EXPECT_EQ(bridge.abortCount(), 0);

    // A short write that the driver reports as successful returns the 3 bytes it sent. If the
    // driver reports an error with the same 3 bytes, the result is 0.
    const struct {
        const char* name;
        std::function<void()> fault;
        unsigned long expected;
    } cases[] = {
        {"short with success", [&] { bridge.shortenNextWrite(3); }, 3},
        {"short with an error", [&] { bridge.shortenNextWrite(3, DriverStatus::Timeout); }, 0},
        {"failed", [&] { bridge.failNextWrites(1); }, 0},
    };
    int aborts = 0;
    for (const auto& c : cases) {
        c.fault();
        EXPECT_EQ(device->write(frame), c.expected) << c.name;
        // Each incomplete write is cleaned up by exactly one abort and one flush. The device is
        // shared by the cases, so the totals grow by one per case.
        ++aborts;
        EXPECT_EQ(bridge.abortCount(), aborts) << c.name;
        EXPECT_EQ(bridge.flushCount(), aborts) << c.name;
    }
    EXPECT_TRUE(log.contains("Incomplete write to FT601 device. Expected: 8, Written: 3 FT_STATUS: 0"));
    EXPECT_TRUE(log.contains("Incomplete write to FT601 device. Expected: 8, Written: 0 FT_STATUS: 4"));

    bridge.failNextWrites(1);
    // Both messages must appear, so a failed abort does not keep the flush from being tried.
    bridge.failNextAborts(1);
    bridge.failNextFlushes(1);
    EXPECT_EQ(device->write(frame), 0u);
    EXPECT_TRUE(log.contains("FT_AbortPipe failed with status: 4"));
    EXPECT_TRUE(log.contains("FT_FlushPipe failed with status: 4"));
}

TEST_F(FT601DeviceTest, ABridgeThatCannotBeOpenedStaysSilent) {
    // Only one open fails, so a second attempt would succeed. The bridge is still closed at the
    // end, which shows that neither read() nor write() tries to open it again.
    bridge.failNextOpens(1);
    auto device = open();
    EXPECT_FALSE(device->isOpen());
    bridge.unit().emitBytes({1});
    EXPECT_EQ(device->read().size, 0u);
    EXPECT_EQ(device->write(Bytes(4, 0)), 0u);
    EXPECT_FALSE(bridge.isOpen());
}

TEST_F(FT601DeviceTest, SetUpStopsAtAFailedOutputConfiguration) {
    ostrel_test::LogCapture log(ostrel::PEEK);
    // The output configuration comes before the time-outs and the queuing of reads. When it fails
    // the bridge stays open, but the time-out is still 0 and no read is outstanding.
    bridge.failNextGpioConfigs(1);
    auto device = open();
    EXPECT_TRUE(device->isOpen());
    EXPECT_EQ(bridge.outstandingReads(), 0u);
    EXPECT_EQ(bridge.pipeTimeout(kReadPipe), 0u);
    // Its unprepared reads can never be queued: the link is reported broken instead of stalling.
    for (int i = 0; i < 6 * FT601Device::kRearmTurns; ++i) {
        device->read();
    }
    EXPECT_TRUE(device->linkBroken());
}

TEST_F(FT601DeviceTest, BootLineIsPulsedLowThenHighThenLow) {
    auto device = open();
    device->startBoot();
    // The line stays high after startBoot(); endBoot() is what brings it low again, so the two
    // calls belong together.
    EXPECT_EQ(bridge.bootLineHistory(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(bridge.unit().bootLine());
    EXPECT_EQ(bridge.abortCount(), 2); // pending output discarded before and after
    device->endBoot();
    EXPECT_EQ(bridge.bootLineHistory(), (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(bridge.unit().bootLine());
}

TEST_F(FT601DeviceTest, CloseEndsEverything) {
    auto device = open();
    device->close();
    EXPECT_FALSE(bridge.isOpen());
    // Closing also ends the six queued reads, and a byte sent by the unit afterwards is not
    // delivered.
    EXPECT_EQ(bridge.outstandingReads(), 0u);
    bridge.unit().emitBytes({1});
    EXPECT_EQ(device->read().size, 0u);
    EXPECT_EQ(device->write(Bytes(4, 0)), 0u);
    // A second close, and then the destructor of a closed device, must do no harm.
    device->close();
    device.reset();
    // The bridge can be opened again by a new link.
    auto again = open();
    EXPECT_TRUE(again->isOpen());
}

// The rate line every 4 s is written while bytes flow; an idle link, whose reads end by their time-out, says it once.
TEST_F(FT601DeviceTest, TheReadRateIsSaidOnlyWhenItChanged) {
    ostrel_test::LogCapture log(ostrel::INFO);
    auto device = open();
    // The device's clock function and the test share this time point, so advancing it here moves
    // the device's clock without real waiting.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::time_point{} +
                                                                       std::chrono::hours(1));
    device->setClock([now] { return *now; });
    // One reporting period: the clock moves 4 s, then a single read ends with the given bytes or
    // by time-out. Ending it explicitly matters for the idle case, where read() would otherwise
    // wait for the pipe's real time-out.
    const auto period = [&](const Bytes& bytes) {
        *now += std::chrono::seconds(4);
        if (bytes.empty()) {
            bridge.endNextReadsByTimeout(1);
        } else {
            bridge.unit().emitBytes(bytes);
        }
        device->read();
    };
    // Takes a fresh copy of the log on each call and counts how often the text occurs, so the
    // expected numbers are totals since the test began.
    const auto count = [&log](const std::string& line) {
        const std::string text = log.text();
        std::size_t n = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
            ++n;
        }
        return n;
    };
    period({});
    period({});
    period({});
    // Three idle periods give one line in total, since the rate stayed at 0 after the first.
    EXPECT_EQ(count("Data rate(read): "), 1u) << log.text();
    EXPECT_EQ(count("[INFO] Data rate(read): 0 bytes/sec, "), 1u) << log.text();
    period(Bytes(8, 1));
    // 8 bytes in a period of 4 s are 2 bytes a second.
    EXPECT_EQ(count("[INFO] Data rate(read): 2 bytes/sec, "), 1u) << log.text();
    period({});
    period({});
    // Going idle again is a change, so a second zero line appears, and the idle period after it
    // adds none.
    EXPECT_EQ(count("[INFO] Data rate(read): 0 bytes/sec, "), 2u) << log.text();
}
