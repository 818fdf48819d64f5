/*
 * Turns a list of register signals into a checksummed byte image and back, and computes the value
 * a signal shows at a given tick. The ImageSignal builders lay out the params array by kind, and
 * sampling reads the same positions. The format's rules live in validate, which encode runs before
 * writing and decode runs after parsing. Decoding first checks the header through declaredLength,
 * then the digest, then the records. Sampling expects a signal that has passed validate, since it
 * divides by the period without looking at it.
 */
#include "platform/DeviceImage.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

namespace ostrel {

namespace {

constexpr std::uint32_t writableFlag = 1;

// Shifting fixes the byte order as little-endian on any host: 0x4D49534F goes out as 4F 53 49 4D.
void putWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(word >> shift));
    }
}

// Does no bounds check: the caller must know that four bytes exist at the offset. Each byte is
// widened to unsigned before its shift, because a plain byte would promote to signed int and a
// shift by 24 could reach the sign bit.
std::uint32_t getWord(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::array<std::uint8_t, DeviceImage::checksumSize> sha256(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, DeviceImage::checksumSize> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size()) {
        throw DeviceImageError("Could not compute the image checksum");
    }
    return digest;
}

// Two signals give 16 + 2 * 32 + 32 = 112 bytes. The largest image, 65535 signals, takes 2097168
// bytes, so the length fits the header's 32-bit word.
std::size_t lengthFor(std::size_t count) {
    return DeviceImage::headerSize + count * DeviceImage::recordSize + DeviceImage::checksumSize;
}

// How many parameter words a kind uses; the rest must be zero so that one image has one encoding.
std::size_t usedParams(WaveformKind kind) {
    switch (kind) {
    case WaveformKind::Control:
    case WaveformKind::Hold:
    case WaveformKind::Echo:
        return 1;
    case WaveformKind::Sine:
    case WaveformKind::Ramp:
        return 4;
    case WaveformKind::Square:
        return 5;
    }
    // Reached only by a value outside the enumeration, which validate refuses before it asks for
    // the count.
    return 0;
}

// Relies on the kinds being numbered without gaps from 0 up to Echo; a kind added after Echo must
// move this bound.
bool knownKind(std::uint32_t kind) {
    return kind <= static_cast<std::uint32_t>(WaveformKind::Echo);
}

// Accepts 0 to 3 and 16 to 30; the gap from 4 to 15 and everything from 31 up is refused.
bool knownRole(std::uint32_t role) {
    return role <= static_cast<std::uint32_t>(ControlRole::TimeLow) ||
           (role >= static_cast<std::uint32_t>(ControlRole::ReadBackAddress0) &&
            role < static_cast<std::uint32_t>(ControlRole::ReadBackAddress0) + readBackSlots);
}

std::int32_t clampToInt32(long long value) {
    return static_cast<std::int32_t>(std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max()));
}

std::string describe(const ImageSignal& signal) {
    return "signal at address " + std::to_string(signal.address);
}

} // namespace

// TimeLow is the one control role that is not writable, and validate insists on the same flag. The
// params not listed become 0, as the format demands.
ImageSignal ImageSignal::control(std::uint32_t address, ControlRole role) {
    return {address, WaveformKind::Control, role != ControlRole::TimeLow, {static_cast<std::uint32_t>(role)}};
}

ImageSignal ImageSignal::hold(std::uint32_t address, std::uint32_t initialValue) {
    return {address, WaveformKind::Hold, true, {initialValue}};
}

// The signed values are kept as their 32-bit patterns, so an offset of -1 is stored as 0xFFFFFFFF;
// sampleSignal casts them back.
ImageSignal ImageSignal::sine(std::uint32_t address, std::int32_t offset, std::int32_t amplitude, std::uint32_t period,
                              std::uint32_t phase) {
    return {address,
            WaveformKind::Sine,
            false,
            {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(amplitude), period, phase}};
}

ImageSignal ImageSignal::ramp(std::uint32_t address, std::int32_t start, std::int32_t end, std::uint32_t period,
                              std::uint32_t phase) {
    return {address,
            WaveformKind::Ramp,
            false,
            {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), period, phase}};
}

// The phase sits at index 4 here, not at 3 as for sine and ramp, because highTicks takes index 3.
ImageSignal ImageSignal::square(std::uint32_t address, std::uint32_t low, std::uint32_t high, std::uint32_t period,
                                std::uint32_t highTicks, std::uint32_t phase) {
    return {address, WaveformKind::Square, false, {low, high, period, highTicks, phase}};
}

ImageSignal ImageSignal::echo(std::uint32_t address, std::uint32_t source) {
    return {address, WaveformKind::Echo, false, {source}};
}

// Works in two passes: an echo may name a register that comes later in the list, so sources are
// looked up only after every record has passed its own checks.
void DeviceImage::validate() const {
    if (signals.size() > maxSignals) {
        throw DeviceImageError("Image holds " + std::to_string(signals.size()) + " signals, at most " +
                               std::to_string(maxSignals) + " fit");
    }
    std::set<std::uint32_t> addresses;
    std::set<std::uint32_t> roles;
    for (const ImageSignal& signal : signals) {
        if (signal.address == 0 || signal.address >= addressLimit) {
            throw DeviceImageError(describe(signal) + ": address must lie in 1 to 0xFFFF");
        }
        if (!addresses.insert(signal.address).second) {
            throw DeviceImageError(describe(signal) + ": address used twice");
        }
        // The enumeration can hold any 32-bit number, so this comes before the kind is used to
        // choose parameters or a case.
        if (!knownKind(static_cast<std::uint32_t>(signal.kind))) {
            throw DeviceImageError(describe(signal) + ": unknown kind " +
                                   std::to_string(static_cast<std::uint32_t>(signal.kind)));
        }
        // For a Hold this looks at params 1 to 4, for a Sine only at 4, and for a Square at none.
        for (std::size_t i = usedParams(signal.kind); i < signal.params.size(); ++i) {
            if (signal.params[i] != 0) {
                throw DeviceImageError(describe(signal) + ": unused parameter " + std::to_string(i) + " is not 0");
            }
        }
        switch (signal.kind) {
        case WaveformKind::Control:
            if (!knownRole(signal.params[0])) {
                throw DeviceImageError(describe(signal) + ": unknown control role " + std::to_string(signal.params[0]));
            }
            // One register per role keeps the answer of controlAddress unambiguous.
            if (!roles.insert(signal.params[0]).second) {
                throw DeviceImageError(describe(signal) + ": control role " + std::to_string(signal.params[0]) +
                                       " given twice");
            }
            if (signal.writable != (signal.params[0] != static_cast<std::uint32_t>(ControlRole::TimeLow))) {
                throw DeviceImageError(describe(signal) + ": wrong writable flag for its control role");
            }
            break;
        case WaveformKind::Hold:
            if (!signal.writable) {
                throw DeviceImageError(describe(signal) + ": a held register must be writable");
            }
            break;
        case WaveformKind::Square:
            // Equal values are allowed and give a signal that stays high. A period of 0 with 0
            // high ticks gets past this test and is caught by the period check below, which the
            // fallthrough leads to.
            if (signal.params[3] > signal.params[2]) {
                throw DeviceImageError(describe(signal) + ": high time longer than the period");
            }
            [[fallthrough]];
        case WaveformKind::Sine:
        case WaveformKind::Ramp:
        case WaveformKind::Echo:
            if (signal.writable) {
                throw DeviceImageError(describe(signal) + ": a produced signal cannot be writable");
            }
            // Echo is left out because it has no period: its params[2] is an unused word that must
            // be 0. For the others a period of 0 would be a division by zero in sampleSignal.
            if (signal.kind != WaveformKind::Echo && signal.params[2] == 0) {
                throw DeviceImageError(describe(signal) + ": period must not be 0");
            }
            break;
        }
    }
    for (const ImageSignal& signal : signals) {
        if (signal.kind == WaveformKind::Echo) {
            const ImageSignal* source = find(signal.params[0]);
            // Echoes are themselves not writable, so this also rules out an echo of an echo, or of
            // itself.
            if (source == nullptr || !source->writable) {
                throw DeviceImageError(describe(signal) + ": echoes address " + std::to_string(signal.params[0]) +
                                       ", which is no writable register of the image");
            }
        }
    }
}

std::vector<std::uint8_t> DeviceImage::encode() const {
    validate();
    std::vector<std::uint8_t> out;
    out.reserve(lengthFor(signals.size()));
    putWord(out, magic);
    putWord(out, formatVersion);
    putWord(out, static_cast<std::uint32_t>(signals.size()));
    // Counts the digest that is appended last, since declaredLength announces the size of the
    // whole image.
    putWord(out, static_cast<std::uint32_t>(lengthFor(signals.size())));
    for (const ImageSignal& signal : signals) {
        putWord(out, signal.address);
        putWord(out, static_cast<std::uint32_t>(signal.kind));
        putWord(out, signal.writable ? writableFlag : 0);
        for (std::uint32_t param : signal.params) {
            putWord(out, param);
        }
    }
    // Covers the header and all records, so it must be taken before the digest itself is appended.
    auto digest = sha256(out);
    out.insert(out.end(), digest.begin(), digest.end());
    return out;
}

std::size_t DeviceImage::declaredLength(std::span<const std::uint8_t> header) {
    if (header.size() < headerSize) {
        throw DeviceImageError("Image too short: " + std::to_string(header.size()) + " bytes");
    }
    if (getWord(header, 0) != magic) {
        throw DeviceImageError("Not a device image: wrong magic");
    }
    if (getWord(header, 4) != formatVersion) {
        throw DeviceImageError("Unsupported device image version " + std::to_string(getWord(header, 4)));
    }
    std::uint32_t count = getWord(header, 8);
    std::uint32_t length = getWord(header, 12);
    // The count and the length must agree: a header announcing 2 signals is accepted only with 112
    // bytes.
    if (count > maxSignals || length != lengthFor(count)) {
        throw DeviceImageError("Device image header is inconsistent: " + std::to_string(count) + " signals, " +
                               std::to_string(length) + " bytes");
    }
    return length;
}

DeviceImage DeviceImage::decode(std::span<const std::uint8_t> bytes) {
    std::size_t length = declaredLength(bytes);
    // Trailing bytes are refused as well as missing ones. From here on, the record offsets derived
    // from the count lie inside the span.
    if (bytes.size() != length) {
        throw DeviceImageError("Device image is " + std::to_string(bytes.size()) + " bytes, its header announces " +
                               std::to_string(length));
    }
    // The digest fills the last 32 bytes, so in an image of 112 bytes it covers the first 80.
    std::size_t body = length - checksumSize;
    auto digest = sha256(bytes.first(body));
    if (!std::equal(digest.begin(), digest.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body))) {
        throw DeviceImageError("Device image checksum does not match");
    }
    DeviceImage image;
    std::uint32_t count = getWord(bytes, 8);
    image.signals.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = headerSize + i * recordSize;
        ImageSignal signal;
        signal.address = getWord(bytes, at);
        std::uint32_t kind = getWord(bytes, at + 4);
        if (!knownKind(kind)) {
            throw DeviceImageError("Device image record " + std::to_string(i) + ": unknown kind " +
                                   std::to_string(kind));
        }
        signal.kind = static_cast<WaveformKind>(kind);
        std::uint32_t flags = getWord(bytes, at + 8);
        // Only bit 0 may be set, so an accepted image encodes back to the same bytes.
        if ((flags & ~writableFlag) != 0) {
            throw DeviceImageError("Device image record " + std::to_string(i) + ": unknown flags");
        }
        signal.writable = (flags & writableFlag) != 0;
        for (std::size_t p = 0; p < signal.params.size(); ++p) {
            // The params follow address, kind and flags: five words from byte 12 fill the record
            // up to its 32 bytes.
            signal.params[p] = getWord(bytes, at + 12 + 4 * p);
        }
        image.signals.push_back(signal);
    }
    // Applies the rules that parsing alone does not see, such as duplicate addresses and echo
    // sources.
    image.validate();
    return image;
}

// The pointer leads into the signals vector and is valid only until that vector is changed; it is
// null when no signal has the address.
const ImageSignal* DeviceImage::find(std::uint32_t address) const {
    auto it = std::find_if(signals.begin(), signals.end(),
                           [address](const ImageSignal& signal) { return signal.address == address; });
    return it == signals.end() ? nullptr : &*it;
}

std::optional<std::uint32_t> DeviceImage::controlAddress(ControlRole role) const {
    for (const ImageSignal& signal : signals) {
        if (signal.kind == WaveformKind::Control && signal.params[0] == static_cast<std::uint32_t>(role)) {
            return signal.address;
        }
    }
    return std::nullopt;
}

std::uint32_t sampleSignal(const ImageSignal& signal, std::uint64_t ticks,
                           const std::function<std::uint32_t(std::uint32_t)>& registerValue) {
    const auto& p = signal.params;
    switch (signal.kind) {
    case WaveformKind::Control:
        if (p[0] == static_cast<std::uint32_t>(ControlRole::TimeLow)) {
            // Keeps the low 32 bits, so the value wraps to 0 after 2^32 ticks, about 43 seconds at
            // 10 ns each.
            return static_cast<std::uint32_t>(ticks);
        }
        return registerValue(signal.address);
    case WaveformKind::Hold:
        return registerValue(signal.address);
    case WaveformKind::Echo:
        // Asks for the source's address, not the echo's own, so no second signal has to be
        // sampled.
        return registerValue(p[0]);
    case WaveformKind::Sine: {
        // Reducing to one period before the conversion to double keeps the angle precise at large
        // tick counts. With period 400 and phase 100, tick 0 gives position 100, a quarter turn,
        // and so offset plus amplitude.
        std::uint64_t position = (ticks + p[3]) % p[2];
        double angle = 2.0 * std::numbers::pi * static_cast<double>(position) / static_cast<double>(p[2]);
        long long value = static_cast<std::int32_t>(p[0]) +
                          std::llround(static_cast<double>(static_cast<std::int32_t>(p[1])) * std::sin(angle));
        // Offset plus amplitude can leave the int32 range; the peak is then held at the limit
        // instead of wrapping to the other sign.
        return static_cast<std::uint32_t>(clampToInt32(value));
    }
    case WaveformKind::Ramp: {
        std::uint64_t position = (ticks + p[3]) % p[2];
        long long start = static_cast<std::int32_t>(p[0]);
        // Computed in 64 bits because the distance between two int32 values can need 33.
        long long span = static_cast<long long>(static_cast<std::int32_t>(p[1])) - start;
        // The product needs up to 65 bits.
        auto step = static_cast<__int128>(span) * static_cast<__int128>(position) / static_cast<__int128>(p[2]);
        // From 0 to 100 with period 4 the values are 0, 25, 50, 75 and then 0 again: the end value
        // itself is not reached. The division truncates toward zero, so a ramp from 10 to 0 shows
        // 8 at position 1.
        return static_cast<std::uint32_t>(clampToInt32(start + static_cast<long long>(step)));
    }
    case WaveformKind::Square: {
        std::uint64_t position = (ticks + p[4]) % p[2];
        // The high part comes first: with period 10 and 3 high ticks, positions 0 to 2 are high
        // and 3 to 9 low.
        return position < p[3] ? p[1] : p[0];
    }
    }
    return 0;
}

} // namespace ostrel
