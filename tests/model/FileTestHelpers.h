#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/files/ResourceParser.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace ostrel_test {

// Runs a reader on a real file holding exactly `bytes`, as the repository would, and gives its answer.
inline DocumentRead readBytes(ResourceParser& parser, const std::string& bytes) {
    TempDir dir;
    writeFile(dir / "file", bytes);
    std::ifstream stream(dir / "file", std::ios::binary);
    return parser.read(stream, bytes.size());
}

// The document of `readBytes`; null when there is none.
inline std::unique_ptr<Resource> parseBytes(ResourceParser& parser, const std::string& bytes) {
    return readBytes(parser, bytes).take();
}

template <typename Document> std::unique_ptr<Document> parseAs(ResourceParser& parser, const std::string& bytes) {
    std::unique_ptr<Resource> resource = parseBytes(parser, bytes);
    auto* document = dynamic_cast<Document*>(resource.get());
    if (document == nullptr) {
        return nullptr;
    }
    resource.release();
    return std::unique_ptr<Document>(document);
}

inline std::string text(const std::vector<char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A golden file of tests/data/files, byte for byte.
inline std::string golden(const std::string& name) {
    return readFile(std::string(OSTREL_TEST_DATA_DIR) + "/files/" + name);
}

// The captured lines without their time of day: "[LEVEL] text" each.
inline std::vector<std::string> logLines(const LogCapture& capture) {
    std::vector<std::string> lines;
    std::istringstream in(capture.text());
    for (std::string line; std::getline(in, line);) {
        const std::size_t bracket = line.find(" [");
        lines.push_back(bracket == std::string::npos ? line : line.substr(bracket + 1));
    }
    return lines;
}

} // namespace ostrel_test
