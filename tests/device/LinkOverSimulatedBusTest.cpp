/*
 * Drives the register writer, transport, ring and parser against one simulated bridge, so bytes
 * take the whole way in both directions. Writes queued by the writer go out through the stream
 * controller, and whatever the unit sends back is read into the ring, parsed and handed to the
 * listeners. Two tests move the bytes by hand on one thread; the last one reads and parses on two
 * threads at once.
 */
#include <gtest/gtest.h>

#include "device/protocol/RegisterWriter.h"
#include "device/protocol/StreamParser.h"
#include "device/transport/FT601Device.h"
#include "device/transport/StreamController.h"
#include "platform/SimulatedBus.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using ostrel::platform::SimulatedBridge;
using ostrel::platform::SimulatedBus;

namespace {

struct Recorder : SingleRegisterReadListener, MultiRegisterReadListener {
    void registerRead(Register reg) override { readBacks.push_back(reg); }
    void registersRead(const std::vector<Register>& registers) override { samples.push_back(registers); }
    std::vector<Register> readBacks;
    std::vector<std::vector<Register>> samples;
};

// A unit's stack from the transport to the listeners, over one simulated bridge.
class LinkOverSimulatedBusTest : public ::testing::Test {
protected:
    LinkOverSimulatedBusTest()
        : bridge(bus.addBridge("SIM00001")), device("SIM00001", mutex, bus), stream(&device, &parser, 1 << 24),
          writer(&stream) {
        parser.addSingleRegisterReadListener(&recorder);
        // The writer hears the read-backs as well as the recorder, so that it can tell when its
        // writes are confirmed.
        parser.addSingleRegisterReadListener(&writer);
        parser.addMultiRegisterReadListener(&recorder);
    }

    // Sends what is queued, then moves whatever arrives through the ring into the parser.
    void pump() {
        // Writing comes first because the read-backs fetched below exist only once the unit has
        // received the writes.
        while (stream.queuedBytes() != 0) {
            stream.writeTask();
        }
        for (int i = 0; i < 2 * FT601Device::kSlotCount; ++i) {
            stream.readTask();
        }
        stream.parseTask();
    }

    // Members are built in the order declared, and later ones take references or pointers to
    // earlier ones: the bridge needs the bus, the device the mutex and bus, the stream the device
    // and parser, the writer the stream. Keep this order.
    SimulatedBus bus;
    SimulatedBridge& bridge;
    std::mutex mutex;
    FT601Device device;
    StreamParser parser;
    StreamController stream;
    RegisterWriter writer;
    Recorder recorder;
};

} // namespace

TEST_F(LinkOverSimulatedBusTest, RegisterWritesReachTheUnitAndAreConfirmed) {
    writer.writeRegister(Register{5, 1});
    writer.writeRegister(Register{0x1234, 0xDEADBEEF});
    EXPECT_FALSE(writer.writeOperationsCompleted());
    pump();
    EXPECT_EQ(bridge.unit().registerValue(5), 1u);
    EXPECT_EQ(bridge.unit().registerValue(0x1234), 0xDEADBEEFu);
    EXPECT_EQ(bridge.unit().writesReceived().size(), 6u);
    EXPECT_EQ(recorder.readBacks.size(), 6u);
    EXPECT_TRUE(writer.writeOperationsCompleted());
}

TEST_F(LinkOverSimulatedBusTest, SamplesSurviveGarbageAndLostBytes) {
    parser.configureMultiRegisterParser({10, 11}, 1);
    // Addresses are the parser's; the unit streams whatever its read list holds.
    bridge.unit().setRegister(Register{10, 100});
    bridge.unit().setRegister(Register{11, 200});
    bridge.unit().emitRegisterSample(1, {10, 11});
    bridge.injectGarbage({0x03, 0x05, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00});
    bridge.dropNextBytes(4); // the second frame loses its first word
    bridge.unit().emitRegisterSample(1, {10, 12});
    bridge.unit().emitRegisterSample(1, {10, 11});
    // This frame carries its values directly; the parser pairs them by position with the
    // configured addresses, so 300 belongs to 10 and 400 to 11.
    bridge.unit().emitSampleFrame(1, {300, 400});
    pump();
    ASSERT_EQ(recorder.samples.size(), 3u);
    EXPECT_EQ(recorder.samples[0], (std::vector<Register>{{10, 100}, {11, 200}}));
    EXPECT_EQ(recorder.samples[1], (std::vector<Register>{{10, 100}, {11, 200}}));
    EXPECT_EQ(recorder.samples[2], (std::vector<Register>{{10, 300}, {11, 400}}));
    // The garbage's second word, and the damaged frame's two data words and two trailer words.
    EXPECT_EQ(parser.getNotAligned(), 5u);
    EXPECT_EQ(parser.getAvailable(), 0u);
}

TEST_F(LinkOverSimulatedBusTest, ReadAndParseThreadsDeliverEverySampleInOrder) {
    parser.configureMultiRegisterParser({1}, 2);
    constexpr std::uint32_t kFrames = 20000;
    std::atomic<bool> running{true};
    std::thread reader([&] {
        while (running.load()) {
            stream.readTask();
        }
    });
    // The limit makes a lost frame fail the count below instead of leaving the parse loop running
    // forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::thread parserThread([&] {
        while (std::chrono::steady_clock::now() < deadline) {
            stream.parseTask();
            if (recorder.samples.size() == kFrames) {
                break;
            }
        }
    });
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        // Each frame has its own value, frame 3 carrying 6, so a lost, repeated or swapped frame
        // shows at its index.
        bridge.unit().emitSampleFrame(2, {2 * i});
    }
    // The parser is joined while the reader still runs, because it may be waiting for bytes only
    // the reader brings in. After both joins the samples can be read without a lock.
    parserThread.join();
    running = false;
    reader.join();
    ASSERT_EQ(recorder.samples.size(), kFrames);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        ASSERT_EQ(recorder.samples[i][0].value, 2 * i);
    }
}
