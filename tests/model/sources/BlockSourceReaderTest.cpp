/*
 * Reads block sources from a temporary folder and checks that the bytes come back unchanged, or
 * that the read is refused with the exact message a user sees. Whether a path is read depends on
 * what it leads to, links followed, and on its size. Refusals arrive as std::runtime_error, which
 * failureOf turns into text to compare.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "model/sources/BlockSourceReader.h"
#include "support/TempDir.h"

using ostrel::readBlockSource;

namespace {

// The error message of a failed read, or "" when it succeeded.
std::string failureOf(const std::string& path) {
    // Only std::runtime_error is turned into text; an exception of another type leaves the
    // function and fails the test.
    try {
        readBlockSource(path);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(BlockSourceReader, ReadsARegularFileByteForByte) {
    ostrel_test::TempDir dir;
    // The length is given because the text holds a zero byte, where a string made from the bare
    // literal would end. The 24 bytes include the literal's own terminator.
    const std::string content = std::string("module m(input a);\r\n\0x\xff", 24);
    ostrel_test::writeFile(dir / "m.v", content);
    EXPECT_EQ(readBlockSource((dir / "m.v").string()), content);
    ostrel_test::writeFile(dir / "empty.v", "");
    EXPECT_EQ(readBlockSource((dir / "empty.v").string()), "");
}

TEST(BlockSourceReader, FileOfExactlyTheLimitIsRead) {
    ostrel_test::TempDir dir;
    const std::string path = (dir / "max.v").string();
    {
        // The inner scope closes the stream, so the byte is on file before the read.
        std::ofstream out(path, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(ostrel::kMaxBlockSourceBytes - 1));
        out.put('x'); // sparse: all zero bytes but the last
    }
    const std::string text = readBlockSource(path);
    ASSERT_EQ(text.size(), ostrel::kMaxBlockSourceBytes);
    EXPECT_EQ(text.back(), 'x');
}

TEST(BlockSourceReader, RefusesWhatIsNotASmallRegularFile) {
    ostrel_test::TempDir dir;
    const std::string fifo = (dir / "pipe.v").string();
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = (dir / "big.v").string();
    {
        std::ofstream out(big, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(ostrel::kMaxBlockSourceBytes));
        out.put('x'); // one byte over the limit, sparse
    }
    // Each named with what it is, for the block's message.
    const std::string missing = (dir / "missing.v").string();
    // The wording for the missing file is taken from the standard library, so it matches the
    // platform's own.
    const std::pair<std::string, std::string> cases[] = {
        {fifo, fifo + " is not a plain file (a pipe); nothing is read from it"},
        {big, big + " is larger than 16 MiB; it is not read"},
        {dir.str(), dir.str() + " is a folder, not a plain file"},
        {missing, missing + ": " + std::make_error_code(std::errc::no_such_file_or_directory).message()},
        {"/dev/zero", "/dev/zero is not a plain file (a device); nothing is read from it"},
        {"", "no file is named"},
    };
    for (const auto& [path, reason] : cases) {
        EXPECT_EQ(failureOf(path), reason);
    }
}

TEST(BlockSourceReader, FollowsLinksToRegularFiles) {
    ostrel_test::TempDir dir;
    ostrel_test::writeFile(dir / "real.c", "int x;");
    const std::string link = (dir / "link.c").string();
    ASSERT_EQ(::symlink((dir / "real.c").c_str(), link.c_str()), 0);
    EXPECT_EQ(readBlockSource(link), "int x;");
    const std::string toPipe = (dir / "pipe-link.c").string();
    ASSERT_EQ(::mkfifo((dir / "p").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((dir / "p").c_str(), toPipe.c_str()), 0);
    // The message names the link that was asked for, not the pipe behind it.
    EXPECT_EQ(failureOf(toPipe), toPipe + " is not a plain file (a pipe); nothing is read from it");
}
