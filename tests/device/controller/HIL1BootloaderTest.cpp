/*
 * Drives the bootloader by hand against a fake device, with image files written to a temporary
 * directory. A test sets the image path, calls start, which pulses the boot line, and then calls
 * periodicTask once per step until the boot has finished or failed. The tests compare the recorded
 * writes and boot events with what the image should become on the wire. They also cover refused
 * images, short and failed writes, a restart after a failure and an early stop.
 */
#include <gtest/gtest.h>

#include "FakeBootableDevice.h"
#include "device/controller/HIL1Bootloader.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <stdexcept>
#include <string>
#include <vector>

using ostrel_test::FakeBootableDevice;

namespace {

class HIL1BootloaderTest : public ::testing::Test {
protected:
    // The path is the same on each call, so a later image overwrites the earlier one in the same
    // test.
    std::string imageFile(const std::vector<std::uint8_t>& bytes) {
        const std::string path = (dir / "Ostrel.bin").string();
        ostrel_test::writeFile(path, bytes);
        return path;
    }
    // Runs the boot to its end (or until nothing moves any more).
    void pump(int passes = 10) {
        // A failed boot never reports itself finished, so the pass count is what ends the loop in
        // that case.
        for (int i = 0; i < passes && !loader.bootFinished(); ++i) {
            loader.periodicTask();
        }
    }

    ostrel_test::TempDir dir;
    FakeBootableDevice device;
    // Declared after the device because it is built from the device's address and must be
    // destroyed before it.
    HIL1Bootloader loader{&device};
};

// Neighbouring bytes differ (3, 10, 17, ...) and the values repeat only after 256 bytes, so a
// lost, doubled or shifted byte shows up in a comparison.
std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return bytes;
}

// Builds the expected wire bytes apart from the loader's own code: an image of 3, 10 becomes 3, 3,
// 3, 3, 10, 10, 10, 10.
std::vector<std::uint8_t> expandedImage(const std::vector<std::uint8_t>& image) {
    std::vector<std::uint8_t> words;
    for (std::uint8_t b : image) {
        words.insert(words.end(), 4, b);
    }
    return words;
}

} // namespace

TEST_F(HIL1BootloaderTest, SendsEveryByteAsFourEqualBytesInStepsBetweenThePulseAndTheRelease) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> steps;
    };
    // A step carries at most 0x80000 image bytes, which are 0x200000 on the wire. One byte more
    // needs a second step of 4 bytes, while exactly 0x80000 must finish in one step with no empty
    // write after it.
    for (const Case& c : {Case{0x80001, {0x200000, 4}}, Case{0x80000, {0x200000}}, Case{3, {12}}}) {
        FakeBootableDevice fresh;
        HIL1Bootloader boot(&fresh);
        const auto image = pattern(c.size);
        boot.setBinaryUrl(imageFile(image));
        EXPECT_EQ(boot.getProgress(), 0.0);
        boot.start();
        EXPECT_TRUE(boot.started());
        EXPECT_EQ(fresh.bootEvents(), std::vector<std::string>{"start"}) << "the pulse comes before any byte";
        for (std::size_t step = 0; step < c.steps.size(); ++step) {
            // Checked before each step, so the boot may finish only in the step that sends the
            // last bytes.
            EXPECT_FALSE(boot.bootFinished());
            boot.periodicTask();
        }
        EXPECT_TRUE(boot.bootFinished());
        EXPECT_EQ(boot.getProgress(), 1.0);
        EXPECT_EQ(fresh.sizes(), c.steps) << c.size;
        EXPECT_EQ(fresh.writtenBytes(), expandedImage(image));
        EXPECT_EQ((std::vector<std::string>{"start", "end"}), fresh.bootEvents());
        boot.periodicTask(); // nothing more after the end
        EXPECT_EQ(fresh.sizes().size(), c.steps.size());
    }
}

TEST_F(HIL1BootloaderTest, ByteA5TravelsAsFourA5Bytes) {
    loader.setBinaryUrl(imageFile({0xA5}));
    loader.start();
    loader.periodicTask();
    EXPECT_EQ(device.writtenBytes(), (std::vector<std::uint8_t>{0xA5, 0xA5, 0xA5, 0xA5}));
}

TEST_F(HIL1BootloaderTest, RefusesMissingPathUnreadableAndEmptyImagesBeforeTheBootLineMoves) {
    EXPECT_THROW(
        {
            try {
                // The message is checked inside and the exception thrown on, so that the outer
                // EXPECT_THROW still sees its type.
                loader.start();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Binary URL not set");
                throw;
            }
        },
        std::runtime_error);
    loader.setBinaryUrl((dir / "missing.bin").string());
    EXPECT_THROW(loader.start(), std::runtime_error);
    loader.setBinaryUrl(imageFile({}));
    EXPECT_THROW(loader.start(), std::runtime_error);
    // A path the system will not look at is refused with its reason, as an answer, not an escaping error.
    const std::string unusable = (dir / std::string(300, 'n')).string();
    EXPECT_EQ(HIL1Bootloader::imageFault(unusable),
              "the device image cannot be looked at (File name too long): " + unusable);
    loader.setBinaryUrl(unusable);
    EXPECT_THROW(loader.start(), std::runtime_error);
    // After four refused starts the device has recorded no event, so each refusal came before the
    // pulse.
    EXPECT_TRUE(device.bootEvents().empty());
    EXPECT_FALSE(loader.started());
    EXPECT_EQ(loader.getProgress(), 0.0);
}

TEST_F(HIL1BootloaderTest, CompletesAShortWriteSoThatEveryByteArrives) {
    const auto image = pattern(1000);
    loader.setBinaryUrl(imageFile(image));
    // The 1000 image bytes are 4000 on the wire. Accepting 100 leaves 3900, accepting 1 leaves
    // 3899, accepting 2500 leaves 1399, and with the limits used up the last write goes through
    // whole. All four writes happen within one periodicTask.
    device.limitNextWrites({100, 1, 2500});
    loader.start();
    loader.periodicTask();
    EXPECT_TRUE(loader.bootFinished());
    EXPECT_FALSE(loader.failed());
    EXPECT_EQ(device.writtenBytes(), expandedImage(image));
    EXPECT_EQ(device.sizes(), (std::vector<std::size_t>{4000, 3900, 3899, 1399}));
}

TEST_F(HIL1BootloaderTest, AFailedWriteEndsTheBootWithAnErrorInsteadOfReady) {
    ostrel_test::LogCapture log(ostrel::PEEK);
    loader.setBinaryUrl(imageFile(pattern(0x80001)));
    // The first step is accepted whole; the second, of 4 bytes, is accepted with 0, which the
    // loader must take as a failure and not retry for ever.
    device.limitNextWrites({0x200000, 0});
    loader.start();
    pump();
    EXPECT_FALSE(loader.bootFinished());
    EXPECT_TRUE(loader.failed());
    EXPECT_FALSE(loader.started()) << "the unit is no longer booting";
    EXPECT_EQ(loader.getProgress(), 0.0);
    EXPECT_NE(loader.getError().find("Boot failed"), std::string::npos);
    EXPECT_TRUE(log.contains("[ERROR]"));
    EXPECT_EQ((std::vector<std::string>{"start", "end"}), device.bootEvents()) << "the boot line is released";

    // A new start begins again from the first byte and clears the failure.
    device.limitNextWrites({});
    loader.start();
    pump();
    EXPECT_TRUE(loader.bootFinished());
    EXPECT_FALSE(loader.failed());
    EXPECT_TRUE(loader.getError().empty());
}

TEST_F(HIL1BootloaderTest, StopEndsAStartedBootEarly) {
    // Twice the 0x80000 image bytes of one step, so a single pass stands at exactly one half.
    loader.setBinaryUrl(imageFile(pattern(0x100000)));
    loader.start();
    loader.periodicTask();
    EXPECT_DOUBLE_EQ(loader.getProgress(), 0.5);
    loader.stop();
    EXPECT_FALSE(loader.started());
    EXPECT_EQ(loader.getProgress(), 0.0);
    loader.periodicTask();
    // Still the one write from before the stop: a stopped loader ignores further passes.
    EXPECT_EQ(device.sizes().size(), 1u);
    EXPECT_EQ((std::vector<std::string>{"start", "end"}), device.bootEvents());
}
