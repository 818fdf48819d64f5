#pragma once

// Files the window benchmarks make for themselves: a scratch folder removed with all it holds, and a log written as
// the studio records one.

#include <stdlib.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "model/files/log/OslogFormat.h"

namespace bench {

// A fresh folder under the system's temporary folder, removed with what it holds.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes a log of the signals signal0, signal1, ..., record by record: sample i at timeOf(i), signal k's value
// valueOf(i, k). False when the file could not be written.
template <typename TimeOf, typename ValueOf>
bool writeOslog(const std::filesystem::path& path, std::size_t signals, std::size_t samples, TimeOf timeOf,
                ValueOf valueOf) {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < signals; ++k) {
        names.push_back("signal" + std::to_string(k));
    }
    std::ofstream out(path, std::ios::binary);
    std::vector<char> bytes = ostrel::oslog::encodeHeader(names);
    std::vector<double> values(signals);
    for (std::size_t i = 0; i < samples; ++i) {
        for (std::size_t k = 0; k < signals; ++k) {
            values[k] = valueOf(i, k);
        }
        ostrel::oslog::appendRecord(bytes, timeOf(i), values);
        // Written in blocks, so that a log of gigabytes never waits whole in memory.
        if (bytes.size() > (8u << 20)) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            bytes.clear();
        }
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

} // namespace bench
