/*
 * Boots a simulated unit from a device image and checks how it then answers register writes and
 * streams samples. An image goes in between the rise and the fall of the boot line, each byte sent
 * four times; control registers then choose the read list, the speed and whether the unit runs.
 * Time comes either from advance(), in stepped mode, or from a wall clock that the tests replace,
 * so sample counts are exact. One tick is 10 ns, which the expected numbers rest on. The output is
 * split into read-backs and sample frames by take(), which also empties the unit, so tests call it
 * to discard what they do not want to count.
 */
#include <gtest/gtest.h>

#include "device/protocol/RegisterFrames.h"
#include "platform/BootStatus.h"
#include "platform/DeviceImage.h"
#include "platform/SimulatedBus.h"
#include "platform/SimulatedImageUnit.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using ostrel::ControlRole;
using ostrel::DeviceImage;
using ostrel::ImageSignal;
using ostrel::platform::SimulatedImageUnit;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kGlobal = 1, kTiming = 2, kConfig = 3, kTimeLow = 4, kSlot0 = 0x10;
constexpr std::uint32_t kRamp = 0x100, kHold = 0x101, kEcho = 0x102;

// One signal for each control register the tests use, and three to stream: a ramp, a held value
// and an echo of that value. The ramp starts at -1000 and the streaming test sees it climb by one
// each tick.
DeviceImage image() {
    DeviceImage image;
    image.signals = {ImageSignal::control(kGlobal, ControlRole::GlobalControl),
                     ImageSignal::control(kTiming, ControlRole::TimingControl),
                     ImageSignal::control(kConfig, ControlRole::ReadBackConfig),
                     ImageSignal::control(kTimeLow, ControlRole::TimeLow),
                     ImageSignal::control(kSlot0, ControlRole::ReadBackAddress0),
                     ImageSignal::control(kSlot0 + 1, static_cast<ControlRole>(17)),
                     ImageSignal::control(kSlot0 + 2, static_cast<ControlRole>(18)),
                     ImageSignal::ramp(kRamp, -1000, 1000, 2000),
                     ImageSignal::hold(kHold, 1234),
                     ImageSignal::echo(kEcho, kHold)};
    return image;
}

// Repeats each byte four times, the form in which a unit accepts an image: {1, 2} becomes {1, 1,
// 1, 1, 2, 2, 2, 2}.
Bytes expand(const Bytes& bytes) {
    Bytes words;
    for (std::uint8_t b : bytes) {
        words.insert(words.end(), 4, b);
    }
    return words;
}

// Hands the frame straight to the unit, with no bridge between. A booted unit queues a read-back
// for it, which stays in the output until taken.
void write(SimulatedImageUnit& unit, std::uint32_t address, std::uint32_t value) {
    const auto frame = makeRegisterWriteFrame(Register{address, value});
    unit.receive(frame.data(), frame.size());
}

// Sends the whole stream while the line is high; callers look at the outcome only after the line
// has fallen again.
void boot(SimulatedImageUnit& unit, const Bytes& stream) {
    unit.setBootLine(true);
    unit.receive(stream.data(), stream.size());
    unit.setBootLine(false);
}

// A wall clock that moves only when the test moves it.
struct HandClock {
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + 1h;
    void attach(SimulatedImageUnit& unit) {
        // The lambda keeps a pointer to this clock, so the clock must not move and must outlive
        // the unit's last look at the time.
        unit.setWallClock([this] { return now; });
    }
};

struct Output {
    std::vector<Register> readBacks;
    // Runs parallel to samples: entry k is the second byte of sample frame k, with the list id in
    // its high four bits and the number of values in its low four.
    std::vector<std::uint8_t> listBytes;
    std::vector<std::vector<std::uint32_t>> samples;
};

// Splits the unit's output into read-backs and sample frames.
Output take(SimulatedImageUnit& unit) {
    // Room for 4 MiB; the resize then cuts the buffer down to what the unit delivered.
    Bytes bytes(1 << 22);
    bytes.resize(unit.takeOutput(bytes.data(), bytes.size()));
    Output out;
    std::size_t pos = 0;
    while (pos + 8 <= bytes.size()) {
        // The first byte tells the frame kind and so its length. Each branch moves on by exactly
        // one frame, which keeps the next look on a frame start.
        if (bytes[pos] == 0x01) {
            out.readBacks.push_back(decodeReadBackFrame(&bytes[pos]));
            pos += 8;
        } else if (bytes[pos] == 0x05) {
            const std::size_t n = bytes[pos + 1] & 0x0F;
            out.listBytes.push_back(bytes[pos + 1]);
            std::vector<std::uint32_t> values(n);
            for (std::size_t i = 0; i < n; ++i) {
                // Values start after the 4-byte header. They are copied as they lie, so this
                // relies on a host that stores the low byte first, as the frame does.
                std::memcpy(&values[i], &bytes[pos + 4 + 4 * i], 4);
            }
            out.samples.push_back(values);
            // Header 4, values 4 each, trailer 8: three values make a frame of 24 bytes.
            pos += 4 * n + 12;
        } else {
            ADD_FAILURE() << "unexpected byte at " << pos;
            // With an unknown first byte there is no length to skip by, so the rest of the output
            // is given up.
            break;
        }
    }
    return out;
}

class SimulatedImageUnitTest : public ::testing::Test {
protected:
    // With both waits at zero, boot() works without moving any clock.
    SimulatedImageUnitTest() { unit.setBootTiming(0ms, 0ms); }
    void bootGood() {
        boot(unit, expand(image().encode()));
        ASSERT_TRUE(unit.booted());
        // Discards the boot report, so that later counts of read-backs start from nothing.
        take(unit);
    }
    // Slots: the ramp, the echo, the time counter.
    void startList(std::uint32_t decimationMask, std::uint8_t listId) {
        write(unit, kSlot0, kRamp);
        write(unit, kSlot0 + 1, kEcho);
        write(unit, kSlot0 + 2, kTimeLow);
        // Bits 8 and up hold the decimation mask, then come the list id and the number of slots. A
        // mask of 1 with list 3 gives 0x1000133, one sample every (1 + 1) x 100 ns. The top bit
        // turns streaming on. It is written last, when the slots are already filled.
        write(unit, kConfig, 0x1000000 | (decimationMask << 8) | (listId * 16u) | 3u);
        take(unit);
    }

    // In stepped mode time moves only through advance(), so two writes in a row happen at the same
    // tick.
    SimulatedImageUnit unit{"SIM00001", SimulatedImageUnit::Clock::Stepped};
};

} // namespace

TEST_F(SimulatedImageUnitTest, BootsAValidImageReportsItAndStartsFromItsInitialValues) {
    write(unit, kHold, 5);
    EXPECT_TRUE(take(unit).readBacks.empty()) << "an unbooted unit does not answer";
    boot(unit, expand(image().encode()));
    EXPECT_TRUE(unit.booted());
    EXPECT_EQ(unit.image(), image());
    const Output out = take(unit);
    // Exactly one frame: the boot report. The write sent before the boot is not answered late.
    ASSERT_EQ(out.readBacks.size(), 1u);
    EXPECT_EQ(out.readBacks[0].address, kBootStatusAddress);
    EXPECT_EQ(out.readBacks[0].value, kBootAccepted);
    // The held register starts from the image's 1234; the 5 written before the boot is gone.
    EXPECT_EQ(unit.registerValue(kHold), 1234u);
    EXPECT_EQ(unit.registerValue(kGlobal), 0u);

    write(unit, kHold, 77);
    const Output answer = take(unit);
    ASSERT_EQ(answer.readBacks.size(), 1u);
    EXPECT_EQ(answer.readBacks[0].value, 77u);
}

TEST_F(SimulatedImageUnitTest, RefusesAnythingButAValidImageSentAsFourEqualBytes) {
    Bytes unequal = expand(image().encode());
    // Byte 6 lies in the second group of four, so one flipped bit makes the copies of a single
    // image byte differ.
    unequal[6] ^= 1;
    Bytes badChecksum = image().encode();
    badChecksum.back() ^= 0xFF;
    Bytes truncated = image().encode();
    truncated.resize(truncated.size() - 1);
    Bytes tooLong = image().encode();
    tooLong.push_back(0);
    // The last streams are an empty one, one far too short to be an image, and three raw bytes
    // that do not even fill a group of four.
    const std::vector<Bytes> streams{unequal, expand(badChecksum), expand(truncated), expand(tooLong),
                                     {},      expand({1, 2, 3}),   {7, 7, 7}};
    for (const Bytes& stream : streams) {
        // A new unit for each stream, so that no refusal is left over from the one before.
        SimulatedImageUnit fresh("SIM00002", SimulatedImageUnit::Clock::Stepped);
        fresh.setBootTiming(0ms, 0ms);
        boot(fresh, stream);
        EXPECT_EQ(fresh.bootState(), SimulatedImageUnit::BootState::Refused) << stream.size();
        EXPECT_FALSE(fresh.bootError().empty());
        const Output out = take(fresh);
        ASSERT_EQ(out.readBacks.size(), 1u);
        // A refusal is reported in the same way as a success, with one frame, and after it the
        // unit answers no register write.
        EXPECT_EQ(out.readBacks[0].value, kBootRefused);
        write(fresh, kHold, 5);
        EXPECT_TRUE(take(fresh).readBacks.empty());
    }
}

TEST_F(SimulatedImageUnitTest, KeepsTheBootLineTiming) {
    HandClock clock;
    clock.attach(unit);
    unit.setBootTiming(50ms, 30ms);
    const Bytes stream = expand(image().encode());
    // The line must have been low for 50 ms before the rise and high for 30 ms before the image.
    // The first two cases miss one limit by 1 ms each, and the third meets both exactly.
    const struct {
        const char* name;
        std::chrono::milliseconds low;
        std::chrono::milliseconds settle;
        bool taken;
    } cases[] = {
        {"image too early after the rise", 60ms, 29ms, false},
        {"line low only a moment", 49ms, 40ms, false},
        {"both long enough", 50ms, 30ms, true},
        {"again, after a good boot", 60ms, 40ms, true},
    };
    for (const auto& c : cases) {
        // The unit is kept from case to case, so this low time runs from the fall that ended the
        // case before.
        clock.now += c.low;
        unit.setBootLine(true);
        clock.now += c.settle;
        unit.receive(stream.data(), stream.size());
        unit.setBootLine(false);
        EXPECT_EQ(unit.booted(), c.taken) << c.name;
        // A boot with bad timing has to end as refused, not merely as not booted.
        EXPECT_EQ(unit.bootState() == SimulatedImageUnit::BootState::Refused, !c.taken) << c.name;
    }
}

TEST_F(SimulatedImageUnitTest, StreamsTheReadListWhileRunningWithTheTimeCounterLast) {
    bootGood();
    startList(1, 3); // a sample every 2 x 100 ns
    unit.advance(1us);
    EXPECT_TRUE(take(unit).samples.empty()) << "not running yet";
    write(unit, kGlobal, 1);
    take(unit);
    unit.advance(1us); // 100 ticks: samples at 0, 20, ..., 100
    const Output out = take(unit);
    // Both ends count: tick 0 gives a sample as soon as the unit runs, and tick 100 gives the
    // sixth.
    ASSERT_EQ(out.samples.size(), 6u);
    for (std::size_t k = 0; k < out.samples.size(); ++k) {
        const std::uint32_t tick = static_cast<std::uint32_t>(20 * k);
        EXPECT_EQ(out.listBytes[k], 3 * 16 + 3);
        // Values travel with bit 0 cleared. At multiples of 20 ticks the ramp is even anyway, from
        // -1000 to -900, so nothing is lost here.
        const auto expectedRamp = static_cast<std::uint32_t>(-1000 + static_cast<int>(tick)) & ~1U;
        EXPECT_EQ(out.samples[k], (std::vector<std::uint32_t>{expectedRamp, 1234, tick})) << k;
    }
    EXPECT_EQ(unit.ticks(), 100u);

    write(unit, kHold, 4000);
    take(unit);
    unit.advance(200ns);
    // Another 200 ns is one more sampling period, so the last frame was taken after the write.
    EXPECT_EQ(take(unit).samples.back()[1], 4000u) << "the echo follows the written register";
}

TEST_F(SimulatedImageUnitTest, StopsResetsAndSlowsDownOnItsControlRegisters) {
    bootGood();
    startList(0, 1);
    write(unit, kTiming, 0x307); // 1/8 speed
    write(unit, kGlobal, 1);
    unit.advance(800ns);
    // 800 ns are 80 ticks at full speed and 10 at an eighth.
    EXPECT_EQ(unit.ticks(), 10u);
    // Sampling follows the slowed ticks, not the elapsed time: with mask 0 there is one sample
    // each 10 ticks, here at 0 and 10.
    EXPECT_EQ(take(unit).samples.size(), 2u);

    write(unit, kGlobal, 3);
    // Writing 3 clears the counter at once, without waiting for time to pass. The 0 that follows
    // leaves the unit stopped, so 10 us add no ticks.
    EXPECT_EQ(unit.ticks(), 0u);
    EXPECT_FALSE(unit.running());
    write(unit, kGlobal, 0);
    unit.advance(10us);
    EXPECT_EQ(unit.ticks(), 0u);
    EXPECT_TRUE(take(unit).samples.empty());

    // The same kind of word without its top bit: the list stops, while the counter can still run,
    // as the 100 ticks below show.
    write(unit, kConfig, 0xFF03);
    EXPECT_FALSE(unit.streaming());
    write(unit, kTiming, 0);
    write(unit, kGlobal, 1);
    unit.advance(1us);
    EXPECT_EQ(unit.ticks(), 100u);
    EXPECT_TRUE(take(unit).samples.empty()) << "a stopped list streams nothing";
}

TEST(SimulatedImageUnitRealTime, FollowsTheWallClock) {
    // With no clock argument the unit follows its wall clock, here the hand-moved one. No
    // advance() is needed: taking output makes the unit catch up.
    SimulatedImageUnit unit("SIM00003");
    HandClock clock;
    clock.attach(unit);
    unit.setBootTiming(0ms, 0ms);
    boot(unit, expand(image().encode()));
    ASSERT_TRUE(unit.booted());
    write(unit, kSlot0, kTimeLow);
    write(unit, kConfig, 0x1000000 | (0xFFFFu << 8) | 1u); // one sample every 6.5536 ms
    write(unit, kGlobal, 1);
    take(unit);
    clock.now += 30ms;
    const Output out = take(unit);
    ASSERT_EQ(out.samples.size(), 5u) << "at 0, 6.55, 13.1, 19.7 and 26.2 ms";
    for (std::size_t k = 1; k < out.samples.size(); ++k) {
        // Mask 0xFFFF means 65,536 periods of 10 ticks, so samples lie 655,360 ticks apart.
        EXPECT_EQ(out.samples[k][0] - out.samples[k - 1][0], 655360u);
    }
    EXPECT_EQ(unit.ticks(), 3000000u);
    EXPECT_EQ(unit.samplesSent(), 5u);
}

TEST(SimulatedImageUnitRealTime, DropsOlderSamplesBeyondWhatTheLinkTakes) {
    SimulatedImageUnit unit("SIM00004");
    HandClock clock;
    clock.attach(unit);
    unit.setBootTiming(0ms, 0ms);
    boot(unit, expand(image().encode()));
    write(unit, kSlot0, kTimeLow);
    write(unit, kConfig, 0x1000000 | 1u); // ten million samples a second asked for
    write(unit, kGlobal, 1);
    take(unit);
    clock.now += 2ms; // 200,000 samples' worth; the link takes one a microsecond
    const Output out = take(unit);
    // In 2 ms the list asks for 20,000 samples, one every 10 ticks, but the link carries one each
    // microsecond, so 2,000 remain.
    ASSERT_EQ(out.samples.size(), 2000u);
    EXPECT_EQ(unit.ticks(), 200000u);
    EXPECT_EQ(out.samples.back()[0], unit.ticks()) << "the newest samples are the ones kept";
    // The 2,000 kept samples span 1,999 gaps of 10 ticks, so the first one lies at tick 180,010.
    EXPECT_EQ(out.samples.front()[0], unit.ticks() - 1999 * 10);
}

// A host that does not read: the unit's FIFO fills up to its bound and no further. Sample frames that do not fit
// are dropped whole and said to be dropped; the unit still answers a register write; once the host reads again,
// every frame it gets is whole and the stream goes on.
TEST_F(SimulatedImageUnitTest, AHostThatDoesNotReadFillsTheFifoToItsBoundAndTheUnitDropsWholeFrames) {
    bootGood();
    startList(0, 1); // 24-byte frames every 100 ns
    write(unit, kGlobal, 1);
    const std::size_t bound = unit.outputCapacity();
    // Captures from before the FIFO fills, since the warning comes once, at the first frame that
    // does not fit.
    ostrel_test::LogCapture log(ostrel::WARNING);
    for (int step = 0; step < 10; ++step) {
        unit.advance(1ms); // 10,000 frames, 240,000 bytes a step
        EXPECT_LE(unit.pendingOutput(), bound) << step;
    }
    // Samples may not use the last part of the FIFO. That reserve is what lets the unit still
    // answer register writes when the samples have filled their share.
    const std::size_t sampleRoom = bound - SimulatedImageUnit::kReadBackReserve;
    EXPECT_LE(unit.pendingOutput(), sampleRoom);
    // Less than one 24-byte frame of sample room is left, so frames are dropped for lack of space
    // and not sooner.
    EXPECT_GT(unit.pendingOutput(), sampleRoom - 24);
    const std::uint64_t kept = unit.pendingOutput() / 24;
    EXPECT_EQ(unit.samplesSent(), kept);
    // Ten steps of 1 ms are 1,000,000 ticks, with a sample every 10 and one at tick 0: 100,001
    // frames, each either kept or dropped.
    EXPECT_EQ(unit.droppedSampleFrames(), 100001 - kept);
    EXPECT_EQ(unit.droppedReadBacks(), 0u);
    const std::string text = log.text();
    EXPECT_NE(text.find("Simulated unit SIM00001: the host is not reading; its output FIFO of " +
                        std::to_string(bound) + " bytes is full"),
              std::string::npos)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one line, not one per frame: " << text;

    write(unit, kHold, 4000);
    Output out = take(unit);
    ASSERT_EQ(out.samples.size(), kept);
    EXPECT_EQ(out.samples.front()[2], 0u);
    EXPECT_EQ(out.samples.back()[2], 10 * (kept - 1)) << "the oldest samples are kept, the newest dropped";
    ASSERT_EQ(out.readBacks.size(), 2u) << "the run command's and the write's, although the samples filled the FIFO";
    EXPECT_EQ(out.readBacks[1].address, kHold);
    EXPECT_EQ(out.readBacks[1].value, 4000u);

    unit.advance(1us);
    out = take(unit);
    // The FIFO is empty again, so all ten samples of this microsecond fit, from tick 1,000,010 to
    // 1,000,100.
    ASSERT_EQ(out.samples.size(), 10u);
    EXPECT_EQ(out.samples.back()[2], 1000100u) << "the time counter shows the gap";
}

// A real-time unit streams while the bridge empties it. Each look at the unit finds new samples, so the bridge must
// take only what the host's reads can hold: the rest stays in the unit's bounded FIFO, and the bridge's lock is
// free again at once.
TEST(SimulatedImageUnitOnABridge, ABusyUnitFillsOnlyTheHostsReadsAndItsOwnBoundedFifo) {
    using namespace ostrel::platform;
    SimulatedBus bus;
    auto owned = std::make_unique<SimulatedImageUnit>("SIM00005");
    // Taken before ownership moves to the bus. The unit itself does not move in memory, so the
    // reference is good for as long as the bus keeps it.
    SimulatedImageUnit& unit = *owned;
    SimulatedBridge& bridge = bus.addBridge("SIM00005", std::move(owned));
    // Each look at the clock finds it 10 us later, for the first 50,000 looks.
    auto looks = std::make_shared<int>(0);
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::time_point{} + 1h);
    unit.setWallClock([looks, now] {
        // After this many looks time stands still. A bridge that kept asking for more would then
        // run dry and fail the last check instead of looping for ever.
        if (++*looks < 50000) {
            *now += 10us;
        }
        return *now;
    });
    unit.setBootTiming(0ms, 0ms);
    boot(unit, expand(image().encode()));
    ASSERT_TRUE(unit.booted());
    write(unit, kSlot0, kRamp);
    write(unit, kSlot0 + 1, kEcho);
    write(unit, kSlot0 + 2, kTimeLow);
    write(unit, kConfig, 0x1000000 | 3u);
    write(unit, kGlobal, 1);

    BridgeHandle handle = BridgeHandle::Null;
    ASSERT_EQ(bus.openBySerial("SIM00005", handle), DriverStatus::Ok);
    OverlappedRead record;
    ASSERT_EQ(bus.prepareOverlapped(handle, record), DriverStatus::Ok);
    Bytes buffer(0x40000);
    std::uint32_t length = 0;
    for (int read = 0; read < 20; ++read) {
        ASSERT_EQ(
            bus.startRead(handle, kReadPipe, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &length, record),
            DriverStatus::IoPending);
        std::uint32_t n = 0;
        ASSERT_EQ(bus.pollRead(handle, record, n, false), DriverStatus::Ok);
        EXPECT_GT(n, 0u);
        // Bytes the bridge has taken from the unit are bounded by the host's one read of 256 KiB;
        // anything more has to wait in the unit.
        EXPECT_LE(bridge.bytesOnWire(), buffer.size()) << read;
        EXPECT_LE(unit.pendingOutput(), unit.outputCapacity()) << read;
    }
    EXPECT_LT(*looks, 50000) << "the bridge kept asking the unit for more";
}
