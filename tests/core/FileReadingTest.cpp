/*
 * Checks that the five ways of reading a file agree on a refusal: text, bytes, stream, open file
 * and size each return a ReadResult with the same reason and code for the same path. A small
 * lambda runs all five on a path, and two loops go through the refused paths and then a readable
 * one. The content that a successful read hands out is checked apart from that, on text, stream
 * and size.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <istream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "core/FileReading.h"
#include "core/ReadableFile.h"
#include "support/TempDir.h"

// Every read of the file layer says no one way, a ReadResult: the reader's words naming the file, and the system's
// code where it was the system that said no.

namespace {

namespace fs = std::filesystem;
using ostrel_test::TempDir;
using ostrel_test::writeFile;

TEST(FileReading, EveryReadAnswersWithTheReadersWordsAndTheSystemsCodeWhereItSaidNo) {
    TempDir tmp;
    writeFile(tmp / "c.yml", "text");
    const fs::path pipe = tmp / "pipe.yml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const FileReading reading;

    // Each read, its answer for the path.
    const auto reads = [&](const std::string& path) {
        // Each call gets fresh outputs that end with the lambda; just the ReadResults leave it, so
        // nothing read from one path can reach the next.
        std::string text;
        std::vector<std::uint8_t> bytes;
        std::unique_ptr<std::istream> stream;
        std::optional<ReadableFile> file;
        std::int64_t size = 0;
        return std::vector<ReadResult>{reading.readText(path, text), reading.readBytes(path, bytes),
                                       reading.openStream(path, stream), reading.open(path, file),
                                       reading.measure(path, size)};
    };

    const struct {
        fs::path path;
        std::string reason;
        // A default code, value 0, marks a refusal by the reader itself: the pipe exists, and no
        // system call failed on it.
        std::error_code code;
    } refused[] = {
        {tmp / "missing.yml",
         (tmp / "missing.yml").string() + ": " + std::make_error_code(std::errc::no_such_file_or_directory).message(),
         std::make_error_code(std::errc::no_such_file_or_directory)},
        {pipe, pipe.string() + " is not a plain file (a pipe); nothing is read from it", {}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path.string());
        for (const ReadResult& read : reads(c.path.string())) {
            EXPECT_FALSE(read.ok());
            EXPECT_EQ(read.reason(), c.reason);
            EXPECT_EQ(read.code(), c.code);
        }
    }

    std::string text;
    ASSERT_TRUE(reading.readText((tmp / "c.yml").string(), text).ok());
    EXPECT_EQ(text, "text");
    std::unique_ptr<std::istream> stream;
    ASSERT_TRUE(reading.openStream((tmp / "c.yml").string(), stream).ok());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stream), {}), "text");
    // Starts at -1, so the 4, one for each letter of "text", must come from measure.
    std::int64_t size = -1;
    ASSERT_TRUE(reading.measure((tmp / "c.yml").string(), size).ok());
    EXPECT_EQ(size, 4);
    for (const ReadResult& read : reads((tmp / "c.yml").string())) {
        EXPECT_TRUE(read.ok());
        EXPECT_EQ(read.reason(), "");
    }
}

} // namespace
