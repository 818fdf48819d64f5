#include <gtest/gtest.h>

#include "FakeStreamDevice.h"
#include "device/protocol/RegisterWriter.h"
#include "device/protocol/StreamParser.h"
#include "device/transport/StreamController.h"
#include "support/LogCapture.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct ManualClock : TimeBaseProvider {
    double getTimeElapsed() override { return now; }
    double now = 0.0;
};

struct ErrorRecorder : DeviceComErrorListener {
    void comError(ComError code) override { codes.push_back(code); }
    std::vector<int> codes;
};

class RegisterWriterTest : public ::testing::Test {
protected:
    RegisterWriterTest() : stream(&device, &parser, 1 << 16), writer(&stream) {
        writer.setTimeBase(&clock);
        writer.setComErrorListener(&errors);
    }

    Bytes drain() {
        while (stream.queuedBytes() != 0) {
            stream.writeTask();
        }
        Bytes out = device.written;
        device.written.clear();
        return out;
    }

    ostrel_test::FakeStreamDevice device;
    StreamParser parser;
    StreamController stream;
    RegisterWriter writer;
    ManualClock clock;
    ErrorRecorder errors;
};

// A stream over a fake device whose parser hands the single registers it reads to `regs`.
struct ParsedStream : SingleRegisterReadListener {
    ParsedStream() { parser.addSingleRegisterReadListener(this); }
    void registerRead(Register reg) override { regs.push_back(reg); }

    std::vector<Register> regs;
    ostrel_test::FakeStreamDevice device;
    StreamParser parser;
    StreamController stream{&device, &parser, 1 << 16};
};

} // namespace

TEST_F(RegisterWriterTest, EachWriteQueuesItsFrameThreeTimes) {
    writer.writeRegister(Register{5, 1});
    EXPECT_EQ(stream.queuedBytes(), 24u);
    writer.writeRegister(Register{0x1234, 0xDEADBEEF});
    EXPECT_EQ(stream.queuedBytes(), 48u);
    const Bytes a{0x00, 0x00, 0x05, 0x00, 0x73, 0x01, 0x00, 0x00};
    const Bytes b{0x00, 0xDE, 0x34, 0x12, 0x73, 0xEF, 0xBE, 0xAD};
    Bytes expected;
    for (const Bytes* f : {&a, &a, &a, &b, &b, &b}) {
        expected.insert(expected.end(), f->begin(), f->end());
    }
    EXPECT_EQ(drain(), expected);
}

TEST_F(RegisterWriterTest, ReadBacksConfirmWritesOfTheSameValue) {
    writer.writeRegister(Register{5, 1});
    writer.writeRegister(Register{0x12345, 9}); // confirmed by the 16 bits that travel
    EXPECT_FALSE(writer.writeOperationsCompleted());
    writer.registerRead(Register{5, 2});
    EXPECT_EQ(writer.pendingConfirmations(), 2u); // a different value leaves the entry in place
    writer.registerRead(Register{5, 1});
    writer.registerRead(Register{0x2345, 9});
    EXPECT_TRUE(writer.writeOperationsCompleted());
}

// The unit answers each of the three copies of a write; the answer is logged once, whatever the order of writes.
TEST_F(RegisterWriterTest, EachReadBackIsLoggedOnceNotOncePerCopy) {
    const auto lines = [](const std::string& text, const std::string& part) {
        std::size_t count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++count;
        }
        return count;
    };
    ostrel_test::LogCapture log(ostrel::PEEK);
    // One write, its three answers.
    writer.writeRegister(Register{5, 1});
    for (int copy = 0; copy < 3; ++copy) {
        writer.registerRead(Register{5, 1});
    }
    EXPECT_EQ(lines(log.text(), "[PEEK] Got read back: 5 with value: 1\n"), 1u) << log.text();
    // The same value written again, twice before any answer: two writes, two lines.
    writer.writeRegister(Register{5, 1});
    writer.writeRegister(Register{5, 1});
    for (int copy = 0; copy < 6; ++copy) {
        writer.registerRead(Register{5, 1});
    }
    EXPECT_EQ(lines(log.text(), "Got read back: 5 with value: 1\n"), 3u) << log.text();
    // Answers of different writes interleaved with other values each show once.
    writer.writeRegister(Register{6, 2});
    writer.writeRegister(Register{5, 3});
    for (const Register reg :
         {Register{6, 2}, Register{6, 2}, Register{6, 2}, Register{5, 3}, Register{5, 3}, Register{5, 3}}) {
        writer.registerRead(reg);
    }
    EXPECT_EQ(lines(log.text(), "Got read back: 6 with value: 2\n"), 1u) << log.text();
    EXPECT_EQ(lines(log.text(), "Got read back: 5 with value: 3\n"), 1u) << log.text();
    // A unit's boot report comes once per boot: a second boot's equal report shows too.
    writer.registerRead(Register{0, 1});
    writer.forgetReadBacks();
    writer.registerRead(Register{0, 1});
    EXPECT_EQ(lines(log.text(), "Got read back: 0 with value: 1\n"), 2u) << log.text();
}

TEST_F(RegisterWriterTest, UnconfirmedWritesAreReportedAfterTwoSecondsOfRunTime) {
    clock.now = 10.0;
    writer.writeRegister(Register{5, 1});
    clock.now = 11.5;
    writer.checkConfirmationTimeouts();
    EXPECT_TRUE(errors.codes.empty());
    clock.now = 12.1; // within a second of the last check: not checked
    writer.checkConfirmationTimeouts();
    EXPECT_TRUE(errors.codes.empty());
    clock.now = 12.6;
    writer.checkConfirmationTimeouts();
    EXPECT_EQ(errors.codes, std::vector<int>{2});
    EXPECT_TRUE(writer.writeOperationsCompleted());
}

TEST_F(RegisterWriterTest, ARestartedClockDoesNotSilenceTheCheck) {
    clock.now = 100.0;
    writer.checkConfirmationTimeouts();
    // The unit is stopped and started again: its run time begins at 0.
    clock.now = 0.0;
    writer.writeRegister(Register{5, 1});
    clock.now = 3.0;
    writer.checkConfirmationTimeouts();
    EXPECT_EQ(errors.codes, std::vector<int>{2});
}

TEST(StreamController, SendsAtMost4096BytesAndKeepsWhatWasNotAccepted) {
    ostrel_test::FakeStreamDevice device;
    StreamParser parser;
    StreamController stream(&device, &parser, 1 << 16);
    stream.writeTask(); // nothing queued: no write
    EXPECT_TRUE(device.writeSizes.empty());

    Bytes bytes(5000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    stream.writeToStream(bytes);
    device.acceptLimit = 100;
    stream.writeTask();
    EXPECT_EQ(device.writeSizes, std::vector<std::size_t>{4096});
    EXPECT_EQ(stream.queuedBytes(), 4900u);
    device.acceptLimit = static_cast<std::size_t>(-1);
    stream.writeTask();
    stream.writeTask();
    EXPECT_EQ(stream.queuedBytes(), 0u);
    EXPECT_EQ(device.written, bytes);
}

TEST(StreamController, InputFlowsFromTheDeviceThroughTheRingToTheParser) {
    ParsedStream parsed;
    ostrel_test::FakeStreamDevice& device = parsed.device;
    StreamController& stream = parsed.stream;
    device.chunks.push_back({0x01, 0x00, 0x05, 0x00});
    device.chunks.push_back({0x72, 0x01, 0x00, 0x00});
    EXPECT_EQ(stream.readTask(), 4u);
    EXPECT_EQ(stream.readTask(), 4u);
    EXPECT_EQ(stream.readTask(), 0u);
    EXPECT_EQ(stream.getFifo().usage(), 8u);
    stream.parseTask();
    EXPECT_EQ(parsed.regs, (std::vector<Register>{{5, 1}}));
}

// The parse thread sleeps while the ring is empty: parseTask comes back only when bytes arrive, after its longest
// wait, or once its owner stops; bytes already there are parsed at once.
TEST(StreamController, TheParseTaskSleepsUntilTheRingHoldsBytes) {
    ParsedStream parsed;
    ostrel_test::FakeStreamDevice& device = parsed.device;
    StreamController& stream = parsed.stream;

    const auto started = std::chrono::steady_clock::now();
    stream.parseTask();
    EXPECT_GE(std::chrono::steady_clock::now() - started, StreamController::kParseWait);
    EXPECT_TRUE(parsed.regs.empty());

    // Bytes that arrive while it sleeps wake it, and a stopping owner ends its waits for good.
    device.chunks.push_back({0x01, 0x00, 0x05, 0x00, 0x72, 0x01, 0x00, 0x00});
    std::thread reader([&] { stream.readTask(); });
    stream.parseTask();
    reader.join();
    if (parsed.regs.empty()) {
        stream.parseTask(); // the bytes came just after this look at the ring
    }
    EXPECT_EQ(parsed.regs, (std::vector<Register>{{5, 1}}));
    stream.stopWaiting();
    const auto stopped = std::chrono::steady_clock::now();
    stream.parseTask();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, StreamController::kParseWait);
}

// The ring's usage line comes once a second while it changes; an idle link's line is not repeated.
TEST(StreamController, TheRingsUsageIsSaidOnlyWhenItChanged) {
    ostrel_test::LogCapture log(ostrel::INFO);
    ostrel_test::FakeStreamDevice device;
    StreamParser parser;
    StreamController stream(&device, &parser, 1 << 16);
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::time_point{} +
                                                                       std::chrono::hours(1));
    stream.setClock([now] { return *now; });
    const auto second = [&] {
        *now += std::chrono::seconds(1);
        stream.readTask();
    };
    stream.readTask(); // the first report comes at once
    EXPECT_EQ(log.text().find("Fifo usage: "), log.text().rfind("Fifo usage: "));
    EXPECT_TRUE(log.contains("[INFO] Fifo usage: 0 bytes\n")) << log.text();
    // Idle seconds: nothing new to say.
    second();
    second();
    EXPECT_EQ(log.text().find("Fifo usage: "), log.text().rfind("Fifo usage: ")) << log.text();
    // Bytes arrive: the next line says so, and the second after, when the ring is read empty again, too.
    device.chunks.push_back(Bytes(40, 0));
    second();
    EXPECT_TRUE(log.contains("[INFO] Fifo usage: 40 bytes\n")) << log.text();
    stream.parseTask();
    second();
    second();
    const std::string text = log.text();
    const std::string afterBusy = text.substr(text.find("40 bytes"));
    EXPECT_EQ(afterBusy.find("Fifo usage: 0 bytes"), afterBusy.rfind("Fifo usage: 0 bytes")) << text;
    EXPECT_NE(afterBusy.find("Fifo usage: 0 bytes"), std::string::npos) << text;
}
