/*
 * Checks the binary form of a device image and the values its signals yield. One sample image is
 * encoded and compared with stored bytes, then decoded back. Copies of the stored bytes are
 * damaged to see decoding refuse them, and signal lists that break a rule are given to encoding.
 * The last test skips the byte form: it hands single signals, a time and a register lookup to
 * sampleSignal.
 */
#include "platform/DeviceImage.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cmath>
#include <functional>
#include <map>

using ostrel::ControlRole;
using ostrel::DeviceImage;
using ostrel::DeviceImageError;
using ostrel::ImageSignal;
using ostrel::sampleSignal;

namespace {

// Must stay in step with sample.bin: a changed address or parameter here changes the encoded
// bytes, and the comparison with the stored file fails. The echo names 0x0100, which the hold in
// the same list provides.
DeviceImage sampleImage() {
    DeviceImage image;
    image.signals = {
        ImageSignal::control(0x0001, ControlRole::GlobalControl),
        ImageSignal::control(0x0004, ControlRole::TimeLow),
        ImageSignal::hold(0x0100, 0x0000FFFF),
        ImageSignal::sine(0x0101, 0, 65535, 2000000, 250000),
        ImageSignal::ramp(0x0102, -65535, 65535, 1000000),
        ImageSignal::square(0x0103, 0, 1, 100000, 50000),
        ImageSignal::echo(0x0104, 0x0100),
    };
    return image;
}

std::vector<std::uint8_t> goldenBytes() {
    std::string text =
        ostrel_test::readFile(std::filesystem::path(OSTREL_TEST_DATA_DIR) / "device-image" / "sample.bin");
    // The two iterators select the vector's range constructor, so each char is converted to one
    // unsigned byte.
    return {text.begin(), text.end()};
}

// Rewrites the checksum so that a changed record reaches the record checks.
void reseal(std::vector<std::uint8_t>& bytes) {
    // The checksum takes up the last bytes of the image and covers all bytes in front of it,
    // header included. The buffer must hold at least checksumSize bytes, or this subtraction wraps
    // around.
    std::size_t body = bytes.size() - DeviceImage::checksumSize;
    unsigned int length = 0;
    EVP_Digest(bytes.data(), body, bytes.data() + body, &length, EVP_sha256(), nullptr);
}

void putWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, whatever the host's byte order: 0x10000 is stored as 00 00 01 00. The
        // four bytes must already exist, as nothing is appended.
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> (8 * i));
    }
}

// Lookup for signals whose value follows from the time alone.
std::uint32_t noRegisters(std::uint32_t) {
    return 0;
}

} // namespace

TEST(DeviceImageTest, EncodesToTheGoldenBytesAndBack) {
    std::vector<std::uint8_t> bytes = sampleImage().encode();
    EXPECT_EQ(bytes, goldenBytes());
    // 16 bytes of header, seven records of 32 bytes and a checksum of 32 bytes: 272 in all.
    EXPECT_EQ(bytes.size(), 16u + 7 * 32 + 32);
    EXPECT_EQ(bytes.size() % 4, 0u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "OSIM");
    EXPECT_EQ(DeviceImage::declaredLength(bytes), bytes.size());

    DeviceImage decoded = DeviceImage::decode(bytes);
    EXPECT_EQ(decoded, sampleImage());
    EXPECT_EQ(decoded.encode(), bytes);
    EXPECT_EQ(decoded.controlAddress(ControlRole::TimeLow), 0x0004u);
    EXPECT_FALSE(decoded.controlAddress(ControlRole::ReadBackConfig).has_value());
    ASSERT_NE(decoded.find(0x0103), nullptr);
    EXPECT_EQ(decoded.find(0x0103)->kind, ostrel::WaveformKind::Square);
    EXPECT_EQ(decoded.find(0x0999), nullptr);
}

TEST(DeviceImageTest, AnEmptyImageIsValid) {
    DeviceImage empty;
    EXPECT_EQ(DeviceImage::decode(empty.encode()), empty);
}

TEST(DeviceImageTest, DamagedImagesAreRefused) {
    const std::vector<std::uint8_t> good = goldenBytes();
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* message;
    };
    // The version and count cases leave the old checksum in place and still expect their own
    // message, so the header has to be checked ahead of the checksum. Count 6 would need 16 + 6 *
    // 32 + 32 = 240 bytes, but the image has 272.
    const std::vector<Case> cases{
        {"empty", [](auto& b) { b.clear(); }, "too short"},
        {"truncated header", [](auto& b) { b.resize(10); }, "too short"},
        {"truncated body", [](auto& b) { b.pop_back(); }, "header announces"},
        {"trailing byte", [](auto& b) { b.push_back(0); }, "header announces"},
        {"magic", [](auto& b) { b[0] = 'X'; }, "wrong magic"},
        {"version", [](auto& b) { putWord(b, 4, 2); }, "version 2"},
        {"count and length disagree", [](auto& b) { putWord(b, 8, 6); }, "inconsistent"},
        {"flipped record byte", [](auto& b) { b[40] ^= 0x01; }, "checksum"},
        {"flipped checksum byte", [](auto& b) { b.back() ^= 0x80; }, "checksum"},
        {"unknown kind",
         [](auto& b) {
             // Records start behind the 16 header bytes, and the kind is the second word of a
             // record. Without the reseal the checksum would be reported instead.
             putWord(b, 16 + 4, 9);
             reseal(b);
         },
         "unknown kind"},
        {"unknown flag",
         [](auto& b) {
             putWord(b, 16 + 8, 3);
             reseal(b);
         },
         "unknown flags"},
        {"address beyond the unit",
         [](auto& b) {
             // The address is a record's first word, here that of the third record. 0x10000 needs
             // a seventeenth bit.
             putWord(b, 16 + 2 * 32, 0x10000);
             reseal(b);
         },
         "address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        try {
            DeviceImage::decode(bytes);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const DeviceImageError& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(c.message));
        }
    }
}

TEST(DeviceImageTest, ImagesBreakingTheRulesCannotBeEncoded) {
    struct Case {
        const char* what;
        std::vector<ImageSignal> signals;
    };
    ImageSignal unusedParam = ImageSignal::hold(0x100, 1);
    unusedParam.params[4] = 7;
    ImageSignal writableSine = ImageSignal::sine(0x100, 0, 1, 10);
    writableSine.writable = true;
    // The table is built outside EXPECT_THROW, so the factories must accept these values as they
    // are; it is encode() that has to refuse them.
    const std::vector<Case> cases{
        {"address 0", {ImageSignal::hold(0, 0)}},
        {"address too high", {ImageSignal::hold(0x10000, 0)}},
        {"address twice", {ImageSignal::hold(0x100, 0), ImageSignal::sine(0x100, 0, 1, 10)}},
        {"period 0", {ImageSignal::ramp(0x100, 0, 1, 0)}},
        {"high time beyond period", {ImageSignal::square(0x100, 0, 1, 10, 11)}},
        {"echo of nothing", {ImageSignal::echo(0x100, 0x200)}},
        {"echo of a produced signal", {ImageSignal::sine(0x200, 0, 1, 10), ImageSignal::echo(0x100, 0x200)}},
        {"control role twice",
         {ImageSignal::control(1, ControlRole::GlobalControl), ImageSignal::control(2, ControlRole::GlobalControl)}},
        {"unknown control role", {ImageSignal::control(1, static_cast<ControlRole>(31))}},
        {"unused parameter", {unusedParam}},
        {"writable produced signal", {writableSine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceImage image;
        image.signals = c.signals;
        EXPECT_THROW(image.encode(), DeviceImageError);
    }
}

TEST(DeviceImageTest, ControlRegistersCoverTheFifteenReadBackSlots) {
    DeviceImage image;
    for (std::uint32_t slot = 0; slot < ostrel::readBackSlots; ++slot) {
        image.signals.push_back(ImageSignal::control(
            0x10 + slot, static_cast<ControlRole>(static_cast<std::uint32_t>(ControlRole::ReadBackAddress0) + slot)));
    }
    DeviceImage decoded = DeviceImage::decode(image.encode());
    // Role 30 belongs to slot 14, the fifteenth, whose address is 0x10 + 14 = 0x1E.
    EXPECT_EQ(decoded.controlAddress(static_cast<ControlRole>(30)), 0x1Eu);
}

TEST(DeviceImageTest, SignalsTakeTheirValuesFromTheTimeAndTheRegisters) {
    std::map<std::uint32_t, std::uint32_t> registers{{0x0100, 0x12345678}, {0x0001, 3}};
    // Indexing the map adds a missing address with the value 0, so a lookup of an unlisted
    // register yields 0.
    auto lookup = [&](std::uint32_t address) { return registers[address]; };
    auto asSigned = [](std::uint32_t raw) { return static_cast<std::int32_t>(raw); };

    ImageSignal sine = ImageSignal::sine(0x0101, 100, 65535, 2000000, 0);
    EXPECT_EQ(asSigned(sampleSignal(sine, 0, noRegisters)), 100);
    // A quarter of the period, where the sine peaks at offset plus amplitude; three quarters give
    // the lowest value.
    EXPECT_EQ(asSigned(sampleSignal(sine, 500000, noRegisters)), 100 + 65535);
    EXPECT_EQ(asSigned(sampleSignal(sine, 1500000, noRegisters)), 100 - 65535);
    EXPECT_EQ(asSigned(sampleSignal(sine, 2000000 + 500000, noRegisters)), 100 + 65535);
    ImageSignal shifted = ImageSignal::sine(0x0101, 0, 1000, 2000000, 500000);
    EXPECT_EQ(asSigned(sampleSignal(shifted, 0, noRegisters)), 1000);

    ImageSignal ramp = ImageSignal::ramp(0x0102, -100, 100, 1000);
    EXPECT_EQ(asSigned(sampleSignal(ramp, 0, noRegisters)), -100);
    EXPECT_EQ(asSigned(sampleSignal(ramp, 500, noRegisters)), 0);
    // -100 + 200 * 999 / 1000 is 99.8, and the fraction is dropped. The upper end 100 is not
    // reached, because time 1000 starts the next period.
    EXPECT_EQ(asSigned(sampleSignal(ramp, 999, noRegisters)), 99);
    EXPECT_EQ(asSigned(sampleSignal(ramp, 1000, noRegisters)), -100);
    // Span and period are both 2^32 - 1, so the value rises by one per time step. Span times
    // position comes close to 2^64, beyond the range of signed 64-bit arithmetic.
    ImageSignal wide = ImageSignal::ramp(0x0102, INT32_MIN, INT32_MAX, 0xFFFFFFFF);
    EXPECT_EQ(asSigned(sampleSignal(wide, 0xFFFFFFFE, noRegisters)), INT32_MAX - 1);

    // The last argument shifts the start: the position is (time + 80) % 100, and the signal is
    // high for positions 0 to 29.
    ImageSignal square = ImageSignal::square(0x0103, 5, 9, 100, 30, 80);
    EXPECT_EQ(sampleSignal(square, 0, noRegisters), 5u);  // position 80
    EXPECT_EQ(sampleSignal(square, 20, noRegisters), 9u); // position 0
    EXPECT_EQ(sampleSignal(square, 49, noRegisters), 9u); // position 29
    EXPECT_EQ(sampleSignal(square, 50, noRegisters), 5u); // position 30

    EXPECT_EQ(sampleSignal(ImageSignal::echo(0x0104, 0x0100), 77, lookup), 0x12345678u);
    // The register's content counts here, not the 0 the hold was created with.
    EXPECT_EQ(sampleSignal(ImageSignal::hold(0x0100, 0), 77, lookup), 0x12345678u);
    EXPECT_EQ(sampleSignal(ImageSignal::control(0x0001, ControlRole::GlobalControl), 77, lookup), 3u);
    // The time's low 32 bits are expected; the lookup would give 0 for register 0x0004.
    EXPECT_EQ(sampleSignal(ImageSignal::control(0x0004, ControlRole::TimeLow), 0x1'0000'0010ULL, lookup), 0x10u);
}
