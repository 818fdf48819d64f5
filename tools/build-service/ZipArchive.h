#pragma once

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace build_service {

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Zip archives held in memory.
class ZipArchive {
public:
    // Refuses archives that would unpack to more than this, so a hostile upload cannot exhaust memory.
    static constexpr std::size_t maxUnpackedSize = 64 * 1024 * 1024;

    // Every file entry by name. Throws ArchiveError when the bytes are not a readable zip archive.
    static std::map<std::string, std::string> read(const std::string& bytes);
    // An archive holding the given entries in this order.
    static std::string write(const std::vector<std::pair<std::string, std::string>>& entries);
};

} // namespace build_service
