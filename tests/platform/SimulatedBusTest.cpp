/*
 * Exercises a simulated bus of bridges through its driver calls: bridges are added, listed and
 * opened by serial number, then read, written and switched over GPIO through a handle. A read
 * takes three steps, prepareOverlapped, startRead and pollRead, and its buffer, length and record
 * must stay alive until it has ended. Faults are armed beforehand, on the bus or on one bridge,
 * and are used up by the calls they hit. The unit behind a bridge speaks when a test calls
 * emitBytes or when a written frame reaches it. Tests that need a bus build their own, apart from
 * the last, which uses the process-wide default one.
 */
#include <gtest/gtest.h>

#include "platform/SimulatedBus.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace ostrel::platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lists in two steps, as a driver client does: ask for the count, size the records to it, then
// have them filled. Both calls must succeed, so an armed enumeration fault would fail any test
// that lists through here.
std::vector<std::string> listSerials(SimulatedBus& bus) {
    std::uint32_t count = 0;
    EXPECT_EQ(bus.countBridges(count), DriverStatus::Ok);
    std::vector<BridgeInfo> records(count);
    EXPECT_EQ(bus.describeBridges(records.data(), count), DriverStatus::Ok);
    std::vector<std::string> serials;
    // The bound is the count as describeBridges left it, since that call takes it by reference.
    for (std::uint32_t i = 0; i < count; ++i) {
        serials.push_back(bridgeSerialNumber(records[i]));
    }
    return serials;
}

// An open bridge with one read queued on a 16-byte buffer.
struct OpenBridge {
    // Opens the bridge and prepares the record, but queues nothing: a read is outstanding only
    // after start(). A test can therefore arm faults or set the pipe time-out first.
    explicit OpenBridge(std::size_t bufferSize = 16) : buffer(bufferSize) {
        bridge = &bus.addBridge("SIM00001");
        EXPECT_EQ(bus.openBySerial("SIM00001", handle), DriverStatus::Ok);
        EXPECT_EQ(bus.prepareOverlapped(handle, record), DriverStatus::Ok);
    }
    // Queues a read over the whole buffer, reusing the same record and length each time. A test
    // calls it again only after the earlier read has ended, and the new bytes then overwrite the
    // old ones from the front.
    DriverStatus start() {
        return bus.startRead(handle, kReadPipe, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &length,
                             record);
    }
    // The false makes this a look without waiting: a read that has not ended gives IoIncomplete at
    // once.
    DriverStatus poll(std::uint32_t& transferred) { return bus.pollRead(handle, record, transferred, false); }
    // Copies the first n bytes; n must not exceed the buffer size, which holds for a count that
    // poll() returned for this buffer.
    Bytes received(std::uint32_t n) const { return Bytes(buffer.begin(), buffer.begin() + n); }

    SimulatedBus bus;
    // Points into the bus, which owns the bridge, so it is valid only as long as this object's
    // bus.
    SimulatedBridge* bridge = nullptr;
    BridgeHandle handle = BridgeHandle::Null;
    OverlappedRead record;
    Bytes buffer;
    std::uint32_t length = 0;
};

} // namespace

TEST(SimulatedBus, ListsPluggedBridgesInOrderWithBoundedSerialNumbers) {
    SimulatedBus bus;
    bus.addNumberedBridges(2);
    bus.addBridge("A-SERIAL-LONGER-THAN-16");
    // The third serial number has 23 characters and the record's field holds 16, so the listing
    // ends it after "A-SERIAL-LONGER-".
    EXPECT_EQ(listSerials(bus), (std::vector<std::string>{"SIM00001", "SIM00002", "A-SERIAL-LONGER-"}));

    EXPECT_TRUE(bus.unplug("SIM00001"));
    // Unplugging takes a bridge out of the listing and leaves the others in their order; the bus
    // still knows it, so replug needs only the serial number.
    EXPECT_EQ(listSerials(bus), (std::vector<std::string>{"SIM00002", "A-SERIAL-LONGER-"}));
    EXPECT_TRUE(bus.replug("SIM00001"));
    EXPECT_EQ(listSerials(bus).size(), 3u);
    EXPECT_FALSE(bus.unplug("NOPE"));
}

TEST(SimulatedBus, SerialNumberOfARecordNeverReadsPastItsField) {
    BridgeInfo info;
    for (char& c : info.serialNumber) {
        c = 'X';
    }
    // The field is now full, with no terminating zero. The 'Y' is there to show up in the result
    // if the reader ran on into the description.
    info.description[0] = 'Y';
    EXPECT_EQ(bridgeSerialNumber(info), std::string(16, 'X'));
    // A zero inside the field ends the text early: index 3 leaves the three characters before it.
    info.serialNumber[3] = '\0';
    EXPECT_EQ(bridgeSerialNumber(info), "XXX");
}

TEST(SimulatedBus, DescribingFillsAtMostTheGivenCount) {
    SimulatedBus bus;
    bus.addNumberedBridges(3);
    // Three bridges are plugged in but there is room for two records, so the count acts as a
    // capacity and the third bridge must not be written.
    std::uint32_t count = 2;
    std::vector<BridgeInfo> records(2);
    EXPECT_EQ(bus.describeBridges(records.data(), count), DriverStatus::Ok);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(bridgeSerialNumber(records[1]), "SIM00002");
}

TEST(SimulatedBus, EnumerationFaults) {
    SimulatedBus bus;
    bus.addNumberedBridges(1);
    // Arms one failure: the first count fails and the next one works without any reset.
    bus.failNextCounts(1);
    std::uint32_t count = 0;
    EXPECT_EQ(bus.countBridges(count), DriverStatus::IoError);
    EXPECT_EQ(bus.countBridges(count), DriverStatus::Ok);
    EXPECT_EQ(count, 1u);

    bus.failNextDescriptions(1, DriverStatus::OtherError);
    BridgeInfo info;
    // The count is 1 from the successful call above, which matches the single record passed here.
    EXPECT_EQ(bus.describeBridges(&info, count), DriverStatus::OtherError);
    EXPECT_EQ(bus.describeBridges(&info, count), DriverStatus::Ok);
}

TEST(SimulatedBus, NumberedSerialsAndTheEnvironmentVariable) {
    EXPECT_EQ(SimulatedBus::simulatedSerialNumber(1), "SIM00001");
    EXPECT_EQ(SimulatedBus::simulatedSerialNumber(12), "SIM00012");

    const struct {
        const char* value;
        // The whole text has to be a non-negative number: "2x" gives 0, not 2, and "-1" gives 0
        // instead of wrapping to a huge value. Large requests are capped, so "100000" gives 64.
        std::size_t expected;
    } cases[] = {{"3", 3}, {"0", 0}, {"", 0}, {"two", 0}, {"2x", 0}, {"-1", 0}, {"100000", 64}};
    for (const auto& c : cases) {
        ::setenv("OSTREL_SIMULATED_UNITS", c.value, 1);
        EXPECT_EQ(SimulatedBus::unitsFromEnvironment(), c.expected) << c.value;
    }
    ::unsetenv("OSTREL_SIMULATED_UNITS");
    EXPECT_EQ(SimulatedBus::unitsFromEnvironment(), 0u);
}

TEST(SimulatedBus, OpeningNeedsAPluggedFreeBridge) {
    SimulatedBus bus;
    SimulatedBridge& bridge = bus.addBridge("SIM00001");
    BridgeHandle handle = BridgeHandle::Null;
    EXPECT_EQ(bus.openBySerial("SIM00009", handle), DriverStatus::DeviceNotFound);
    bridge.failNextOpens(1);
    // An armed open failure looks the same to the caller as an unknown serial number, although
    // this bridge is plugged in. The handle stays Null, so a failed open leaves nothing to close.
    EXPECT_EQ(bus.openBySerial("SIM00001", handle), DriverStatus::DeviceNotFound);
    EXPECT_EQ(handle, BridgeHandle::Null);
    ASSERT_EQ(bus.openBySerial("SIM00001", handle), DriverStatus::Ok);
    BridgeHandle second = BridgeHandle::Null;
    // A bridge has one owner at a time. The second open succeeds further down only because the
    // first handle has been closed.
    EXPECT_EQ(bus.openBySerial("SIM00001", second), DriverStatus::DeviceBusy);
    EXPECT_EQ(bus.closeBridge(handle), DriverStatus::Ok);
    // The handle value is still in the variable, but closing it ended its life, so a second close
    // is refused.
    EXPECT_EQ(bus.closeBridge(handle), DriverStatus::InvalidHandle);
    EXPECT_EQ(bus.openBySerial("SIM00001", second), DriverStatus::Ok);
}

TEST(SimulatedBus, UnpluggingKillsTheHandleUntilReopened) {
    OpenBridge t;
    ASSERT_EQ(t.start(), DriverStatus::IoPending);
    t.bus.unplug("SIM00001");
    std::uint32_t n = 0;
    // The read was queued before the unplug; it ends with an error instead of staying incomplete
    // for ever.
    EXPECT_EQ(t.poll(n), DriverStatus::DeviceNotConnected);
    std::uint32_t written = 0;
    const Bytes bytes(8, 0);
    EXPECT_EQ(t.bus.writeToPipe(t.handle, kWritePipe, bytes.data(), 8, written, 500), DriverStatus::DeviceNotConnected);
    t.bus.replug("SIM00001");
    // Plugging the bridge back in does not revive the old handle. The host has to close it, which
    // still works, and open the bridge again.
    EXPECT_EQ(t.poll(n), DriverStatus::DeviceNotConnected);
    EXPECT_EQ(t.bus.closeBridge(t.handle), DriverStatus::Ok);
    BridgeHandle again = BridgeHandle::Null;
    EXPECT_EQ(t.bus.openBySerial("SIM00001", again), DriverStatus::Ok);
}

TEST(SimulatedBridge, ReadsEndInQueueOrderWithTheUnitsBytes) {
    // With 4-byte buffers the six bytes sent below need both reads: 1 to 4 fill the first, 5 and 6
    // go to the second.
    OpenBridge t(4);
    OverlappedRead second;
    Bytes secondBuffer(4);
    std::uint32_t secondLength = 0;
    ASSERT_EQ(t.bus.prepareOverlapped(t.handle, second), DriverStatus::Ok);
    ASSERT_EQ(t.start(), DriverStatus::IoPending);
    ASSERT_EQ(t.bus.startRead(t.handle, kReadPipe, secondBuffer.data(), 4, &secondLength, second),
              DriverStatus::IoPending);

    std::uint32_t n = 0;
    EXPECT_EQ(t.poll(n), DriverStatus::IoIncomplete);
    t.bridge->unit().emitBytes({1, 2, 3, 4, 5, 6});
    std::uint32_t n2 = 0;
    // The second read is polled first on purpose: bytes are handed out in the order the reads were
    // queued, not in the order they are polled.
    EXPECT_EQ(t.bus.pollRead(t.handle, second, n2, false), DriverStatus::Ok);
    EXPECT_EQ(t.poll(n), DriverStatus::Ok);
    EXPECT_EQ(t.received(n), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(t.length, 4u);
    // The second read ends with only 2 of its 4 bytes, so a read does not wait for a full buffer
    // once something has arrived.
    EXPECT_EQ(Bytes(secondBuffer.begin(), secondBuffer.begin() + n2), (Bytes{5, 6}));
    // An ended record keeps reporting its transfer until it is queued again.
    EXPECT_EQ(t.poll(n), DriverStatus::Ok);
    EXPECT_EQ(n, 4u);
}

TEST(SimulatedBridge, InjectedStreamFaults) {
    OpenBridge t;
    std::uint32_t n = 0;

    t.bridge->unit().emitBytes({1, 2, 3, 4});
    t.bridge->injectGarbage({0xEE, 0xEE});
    // The drop counts bytes that arrive after it is armed. The garbage is already in the stream
    // and survives, while 5 and 6 are lost from the next four.
    t.bridge->dropNextBytes(2);
    t.bridge->unit().emitBytes({5, 6, 7, 8});
    ASSERT_EQ(t.start(), DriverStatus::IoPending);
    EXPECT_EQ(t.poll(n), DriverStatus::Ok);
    EXPECT_EQ(t.received(n), (Bytes{1, 2, 3, 4, 0xEE, 0xEE, 7, 8}));

    t.bridge->unit().emitBytes({9});
    // The read ends with Ok and no bytes although the 9 is waiting, so a host must not take an
    // empty read as proof that nothing is there.
    t.bridge->endNextReadsEmpty(1);
    ASSERT_EQ(t.start(), DriverStatus::IoPending);
    EXPECT_EQ(t.poll(n), DriverStatus::Ok);
    EXPECT_EQ(n, 0u);

    t.bridge->endNextReadsByTimeout(1);
    ASSERT_EQ(t.start(), DriverStatus::IoPending);
    EXPECT_EQ(t.poll(n), DriverStatus::Timeout);
    EXPECT_EQ(n, 0u);

    // The byte held back by the two faults still arrives.
    ASSERT_EQ(t.start(), DriverStatus::IoPending);
    EXPECT_EQ(t.poll(n), DriverStatus::Ok);
    EXPECT_EQ(t.received(n), Bytes{9});

    t.bridge->failNextReadStarts(1);
    EXPECT_EQ(t.start(), DriverStatus::IoError);
    // The failed start used up the fault and left the record usable, so the same read can be
    // queued straight away.
    EXPECT_EQ(t.start(), DriverStatus::IoPending);
}

TEST(SimulatedBridge, ReadEndsByThePipeTimeoutWhenNothingArrives) {
    OpenBridge t;
    ASSERT_EQ(t.bus.setPipeTimeout(t.handle, kReadPipe, 5), DriverStatus::Ok);
    EXPECT_EQ(t.bridge->pipeTimeout(kReadPipe), 5u);
    ASSERT_EQ(t.start(), DriverStatus::IoPending);
    std::uint32_t n = 0;
    const auto started = std::chrono::steady_clock::now();
    // The true makes the poll sleep until the read ends, here by the pipe's 5 ms time-out.
    EXPECT_EQ(t.bus.pollRead(t.handle, t.record, n, true), DriverStatus::Timeout);
    EXPECT_EQ(n, 0u);
    // It slept until then: a waiting poll comes back no sooner than the read's end.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(5));
}

// A poll that waits sleeps on the bridge, as the real one does, and the unit's output wakes it: with no pipe
// time-out it would otherwise come back only after the longest wait, with nothing.
TEST(SimulatedBridge, AWaitingPollSleepsUntilTheUnitSpeaks) {
    OpenBridge t;
    ASSERT_EQ(t.bus.setPipeTimeout(t.handle, kReadPipe, 0), DriverStatus::Ok);
    // Two ways to make the unit speak have to wake the sleeper: its own output, and its answer to
    // a host write made from this thread.
    for (const bool fromWrite : {false, true}) {
        ASSERT_EQ(t.start(), DriverStatus::IoPending);
        std::uint32_t n = 0;
        DriverStatus status = DriverStatus::OtherError;
        // The thread writes status and n by reference; this thread reads them only after join().
        std::thread reader([&] { status = t.bus.pollRead(t.handle, t.record, n, true); });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits until the poll is really asleep, since speaking earlier would test a read that
        // finds its data at once. The ten-second limit keeps a poll that never sleeps from hanging
        // the test.
        while (t.bridge->waitingPolls() == 0 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
        EXPECT_EQ(t.bridge->waitingPolls(), 1u) << "the poll sleeps";
        // Taken while the poll sleeps; the same number after the join shows that it was not a loop
        // of repeated short polls.
        const std::uint64_t polls = t.bridge->pollCount();
        const auto spoke = std::chrono::steady_clock::now();
        if (fromWrite) {
            // A register write: the unit answers with its read-back.
            const Bytes frame{0x00, 0x00, 0x05, 0x00, 0x73, 0x01, 0x00, 0x00};
            std::uint32_t written = 0;
            ASSERT_EQ(t.bus.writeToPipe(t.handle, kWritePipe, frame.data(), 8, written, 500), DriverStatus::Ok);
        } else {
            t.bridge->unit().emitBytes({7, 8});
        }
        reader.join();
        // Woken by the unit, not by the longest wait running out (a bound no machine comes near).
        EXPECT_LT(std::chrono::steady_clock::now() - spoke, SimulatedBridge::kLongestWait) << fromWrite;
        EXPECT_EQ(status, DriverStatus::Ok) << fromWrite;
        // A register write is answered with one 8-byte read-back frame; the direct output was 2
        // bytes.
        EXPECT_EQ(n, fromWrite ? 8u : 2u) << fromWrite;
        EXPECT_EQ(t.bridge->pollCount(), polls) << "one poll, asleep until then";
    }
}

TEST(SimulatedBridge, WritesReachTheUnitUnlessFaulted) {
    OpenBridge t;
    // Writes 1 to register 5: bytes 2 and 3 hold the address, low byte first, and byte 5 the
    // lowest byte of the value.
    const Bytes frame{0x00, 0x00, 0x05, 0x00, 0x73, 0x01, 0x00, 0x00};
    std::uint32_t written = 0;
    EXPECT_EQ(t.bus.writeToPipe(t.handle, kWritePipe, frame.data(), 8, written, 500), DriverStatus::Ok);
    EXPECT_EQ(written, 8u);
    EXPECT_EQ(t.bridge->unit().registerValue(5), 1u);

    t.bridge->failNextWrites(1);
    EXPECT_EQ(t.bus.writeToPipe(t.handle, kWritePipe, frame.data(), 8, written, 500), DriverStatus::IoError);
    EXPECT_EQ(written, 0u);

    t.bridge->shortenNextWrite(3, DriverStatus::Timeout);
    EXPECT_EQ(t.bus.writeToPipe(t.handle, kWritePipe, frame.data(), 8, written, 500), DriverStatus::Timeout);
    EXPECT_EQ(written, 3u);
    // The good write left 8 bytes, the failed one none and the shortened one 3, so 11 reached the
    // bridge.
    EXPECT_EQ(t.bridge->hostBytes().size(), 11u);

    EXPECT_EQ(t.bus.writeToPipe(t.handle, kReadPipe, frame.data(), 8, written, 500), DriverStatus::InvalidArgument);
}

TEST(SimulatedBridge, GpioDrivesTheBootLineOnlyWhenConfigured) {
    OpenBridge t;
    // Setting a pin that was not configured is refused, and the failed configuration below does
    // not count as one.
    EXPECT_EQ(t.bus.setGpio(t.handle, 1, 1), DriverStatus::InvalidArgument);
    t.bridge->failNextGpioConfigs(1);
    EXPECT_EQ(t.bus.configureGpio(t.handle, 1, 1), DriverStatus::IoError);
    ASSERT_EQ(t.bus.configureGpio(t.handle, 1, 1), DriverStatus::Ok);
    EXPECT_EQ(t.bus.setGpio(t.handle, 1, 1), DriverStatus::Ok);
    EXPECT_TRUE(t.bridge->unit().bootLine());
    EXPECT_EQ(t.bus.setGpio(t.handle, 1, 0), DriverStatus::Ok);
    // Holds just the two levels that were accepted; the refused call at the start left no entry.
    EXPECT_EQ(t.bridge->bootLineHistory(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(t.bridge->unit().bootLine());
}

TEST(SimulatedBridge, ClosingDropsOutstandingReads) {
    OpenBridge t;
    ASSERT_EQ(t.start(), DriverStatus::IoPending);
    // The queued read is dropped by the close itself, with no poll needed to collect it.
    EXPECT_EQ(t.bridge->outstandingReads(), 1u);
    EXPECT_EQ(t.bus.closeBridge(t.handle), DriverStatus::Ok);
    EXPECT_EQ(t.bridge->outstandingReads(), 0u);
    EXPECT_FALSE(t.bridge->isOpen());
}

TEST(SimulatedBus, TheDefaultBusCarriesTheUnitsTheEnvironmentAsksFor) {
    // The default bus is filled once, on first use; nothing else in this suite touches it.
    ::setenv("OSTREL_SIMULATED_UNITS", "2", 1);
    // The first use reads the variable and creates the units, which is why the variable can be
    // removed right after. If another test touched the default bus earlier, the value set here
    // would come too late.
    Ft60xDriver& driver = defaultFt60xDriver();
    ::unsetenv("OSTREL_SIMULATED_UNITS");
    EXPECT_EQ(&driver, &SimulatedBus::defaultBus());
    EXPECT_EQ(listSerials(SimulatedBus::defaultBus()), (std::vector<std::string>{"SIM00001", "SIM00002"}));
}
