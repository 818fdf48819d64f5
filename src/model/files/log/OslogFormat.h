#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Layout of a signal log file (extension "oslog"), shared by its writer and its reader.
//
//   signal count   8 bytes                unsigned 64-bit N
//   names          N zero-terminated byte strings, in recording order
//   records        8 x (N + 1) bytes each, to the end of the file: the sample time, then one value per signal
//
// Every number is little-endian; times and values are IEEE 754 doubles. No magic number, version, record count,
// padding or checksum.
namespace ostrel::oslog {

inline constexpr std::size_t COUNT_SIZE = 8;
inline constexpr std::size_t FIELD_SIZE = 8;
inline constexpr char NAME_TERMINATOR = '\0';

// The reader refuses files that declare more signals than this; the writer sets no limit.
inline constexpr std::uint64_t MAX_SIGNALS = 64;
// The reader refuses longer names, so that a damaged header cannot make it hold the whole file as one name.
inline constexpr std::size_t MAX_NAME_LENGTH = 64 * 1024;

inline constexpr std::size_t recordSize(std::size_t signalCount) {
    return FIELD_SIZE * (signalCount + 1);
}

inline std::uint64_t decodeU64(const char* bytes) {
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::big) {
        value = __builtin_bswap64(value);
    }
    return value;
}

inline double decodeDouble(const char* bytes) {
    return std::bit_cast<double>(decodeU64(bytes));
}

inline void appendU64(std::vector<char>& out, std::uint64_t value) {
    if constexpr (std::endian::native == std::endian::big) {
        value = __builtin_bswap64(value);
    }
    const auto* bytes = reinterpret_cast<const char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

inline void appendDouble(std::vector<char>& out, double value) {
    appendU64(out, std::bit_cast<std::uint64_t>(value));
}

// The signal count and the names. A name must not contain a zero byte.
inline std::vector<char> encodeHeader(const std::vector<std::string>& names) {
    std::vector<char> out;
    appendU64(out, names.size());
    for (const std::string& name : names) {
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(NAME_TERMINATOR);
    }
    return out;
}

// One record: the time, then the values in the order of the names.
inline void appendRecord(std::vector<char>& out, double time, const std::vector<double>& values) {
    appendDouble(out, time);
    for (double value : values) {
        appendDouble(out, value);
    }
}

} // namespace ostrel::oslog
