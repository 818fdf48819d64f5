/*
 * Gives tests a folder of their own and small helpers to fill, read and compare files. A TempDir
 * makes a uniquely named folder and removes it with its contents when it goes. A test can call
 * entriesBelow before and after an operation and compare the two maps to see what changed.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace ostrel_test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
    // Replaces the X characters in place, so the string must be writable, and it holds the real
    // name afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::filesystem::path& file, const std::string& content) {
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    writeFile(file, std::string(bytes.begin(), bytes.end()));
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::map<std::string, std::string> entriesBelow(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        // Lexically: a link below the folder, one round in a loop too, is named, never followed.
        const std::string name = entry.path().lexically_relative(folder).string();
        // Asked first, because is_regular_file follows a link to its target.
        if (entry.is_symlink()) {
            found[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            const std::string content = readFile(entry.path());
            // Content of 100 bytes is kept whole; 101 bytes become a size and a hash.
            found[name] = content.size() <= 100 ? content
                                                : std::to_string(content.size()) + " bytes, hash " +
                                                      std::to_string(std::hash<std::string>{}(content));
        } else {
            found[name] = entry.is_directory() ? "folder" : "special";
        }
    }
    return found;
}

} // namespace ostrel_test
