#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ostrel_test {

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes text to a file, creating its parent folders.
void writeFile(const std::filesystem::path& file, const std::string& content);
// Writes bytes (a device image) to a file, as writeFile does.
void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
// Every entry below a folder, links not followed, by its path relative to the folder, with what it holds: a file's
// content (its size and a hash when longer than 100 bytes, short enough to show in a failure), "link to <target>",
// "folder" or "special".
std::map<std::string, std::string> entriesBelow(const std::filesystem::path& folder);

} // namespace ostrel_test
