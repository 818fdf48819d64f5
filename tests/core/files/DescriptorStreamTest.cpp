#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "core/files/DescriptorStream.h"
#include "support/TempDir.h"

namespace {

// A stream on a descriptor reads it as a file stream would: in blocks, measured by seeking to its end and back, and a
// descriptor that cannot be read fails the stream instead of reading as an empty file.
TEST(DescriptorStream, ReadsSeeksAndFailsAsAFileStream) {
    ostrel_test::TempDir dir;
    std::string content;
    for (int i = 0; i < 20000; ++i) {
        content += std::to_string(i) + "\n";
    }
    ostrel_test::writeFile(dir / "f.txt", content);
    DescriptorStream stream(::open((dir / "f.txt").c_str(), O_RDONLY | O_CLOEXEC));
    std::string first;
    std::getline(stream, first);
    EXPECT_EQ(first, "0");
    const std::streampos at = stream.tellg();
    EXPECT_EQ(at, std::streampos(2));
    stream.seekg(0, std::ios::end);
    EXPECT_EQ(stream.tellg(), std::streampos(static_cast<std::streamoff>(content.size())));
    stream.seekg(at);
    const std::string rest((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest, content.substr(2));

    // A folder opened for reading cannot be read: the stream says so.
    DescriptorStream folder(::open(dir.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string line;
    EXPECT_FALSE(std::getline(folder, line));
    EXPECT_TRUE(folder.bad());
}

} // namespace
