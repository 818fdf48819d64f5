#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel {

// A device image that the build service produces and that the simulated unit boots: the list of the design's
// registers, each with the rule by which the unit produces its value. The byte layout is documented in
// tools/build-service/README.md; every field is a little-endian 32-bit word, so the image is word-aligned as the boot
// stream expects.

class DeviceImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class WaveformKind : std::uint32_t {
    Control = 0, // a control register of the unit; params[0] is its ControlRole
    Hold = 1,    // a register that keeps what the host writes; params[0] is its initial value
    Sine = 2,    // offset (int32), amplitude (int32), period in ticks, phase in ticks
    Ramp = 3,    // start (int32), end (int32), period in ticks, phase in ticks
    Square = 4,  // low, high, period in ticks, ticks at high per period, phase in ticks
    Echo = 5,    // the current value of the register at the address params[0] (a Hold or Control register)
};

// What a control register does. The read-list address slots are ReadBackAddress0 + slot, slot 0 to 14.
enum class ControlRole : std::uint32_t {
    GlobalControl = 0,
    TimingControl = 1,
    ReadBackConfig = 2,
    TimeLow = 3,
    ReadBackAddress0 = 16,
};

inline constexpr std::uint32_t readBackSlots = 15;

struct ImageSignal {
    std::uint32_t address = 0;
    WaveformKind kind = WaveformKind::Hold;
    bool writable = false;
    std::array<std::uint32_t, 5> params{};

    static ImageSignal control(std::uint32_t address, ControlRole role);
    static ImageSignal hold(std::uint32_t address, std::uint32_t initialValue);
    static ImageSignal sine(std::uint32_t address, std::int32_t offset, std::int32_t amplitude, std::uint32_t period,
                            std::uint32_t phase = 0);
    static ImageSignal ramp(std::uint32_t address, std::int32_t start, std::int32_t end, std::uint32_t period,
                            std::uint32_t phase = 0);
    static ImageSignal square(std::uint32_t address, std::uint32_t low, std::uint32_t high, std::uint32_t period,
                              std::uint32_t highTicks, std::uint32_t phase = 0);
    static ImageSignal echo(std::uint32_t address, std::uint32_t source);

    bool operator==(const ImageSignal&) const = default;
};

class DeviceImage {
public:
    static constexpr std::uint32_t magic = 0x4D49534F; // the bytes "OSIM"
    static constexpr std::uint32_t formatVersion = 1;
    static constexpr std::size_t headerSize = 16;
    static constexpr std::size_t recordSize = 32;
    static constexpr std::size_t checksumSize = 32; // SHA-256
    static constexpr std::uint32_t addressLimit = 0x10000;
    static constexpr std::size_t maxSignals = addressLimit - 1;

    std::vector<ImageSignal> signals;

    // Checks the rules of the format; throws DeviceImageError naming the first signal at fault.
    void validate() const;
    std::vector<std::uint8_t> encode() const;
    // Refuses anything that is not exactly one valid image (bad magic, version, length, checksum or record).
    static DeviceImage decode(std::span<const std::uint8_t> bytes);
    // The whole image length that a header announces, so that a receiver knows when a streamed image is complete.
    // Needs the first headerSize bytes; throws DeviceImageError when they are not the header of a known image.
    static std::size_t declaredLength(std::span<const std::uint8_t> header);

    const ImageSignal* find(std::uint32_t address) const;
    std::optional<std::uint32_t> controlAddress(ControlRole role) const;

    bool operator==(const DeviceImage&) const = default;
};

// The value a signal shows at a time counted in 10 ns ticks since the unit started running. registerValue gives the
// unit's current content of a register (what the host wrote, or the initial value of a Hold register).
std::uint32_t sampleSignal(const ImageSignal& signal, std::uint64_t ticks,
                           const std::function<std::uint32_t(std::uint32_t)>& registerValue);

} // namespace ostrel
