/*
 * Runs the file_reading calls against real files in a temporary folder and checks both what they
 * hand back and how they refuse. Each call takes a path and an out-parameter and returns a
 * ReadResult, so the tests look at the answer (ok, reason, code) and at the out-parameter
 * separately. The cases go from plain, empty and binary files to missing paths, folders, pipes,
 * sockets and devices, reached directly or through links. Reads that could block on a pipe are, in
 * the last test, run inside readsWithoutWaitingOn, so that a wait shows up as a failed
 * expectation.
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

#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "FileJobsHelpers.h"
#include "core/files/FileReading.h"
#include "core/files/ReadableFile.h"
#include "support/PipeBound.h"
#include "support/TempDir.h"

// Every read of the file layer says no one way, a ReadResult: the reader's words naming the file, and the system's
// code where it was the system that said no.

namespace {

using namespace file_jobs;

// One lambda puts the same path through five reads, so a read whose wording or code differs from
// the others fails here.
TEST(FileReading, EveryReadAnswersWithTheReadersWordsAndTheSystemsCodeWhereItSaidNo) {
    TempDir tmp;
    writeFile(tmp / "c.yml", "text");
    const fs::path pipe = tmp / "pipe.yml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    // Each read, its answer for the path.
    const auto reads = [&](const std::string& path) {
        // The outputs stay inside the lambda and are dropped; only the answers leave it. The
        // values read are checked one by one further down.
        std::string text;
        std::vector<std::uint8_t> bytes;
        std::unique_ptr<std::istream> stream;
        std::optional<ReadableFile> file;
        std::int64_t size = 0;
        return std::vector<ReadResult>{
            ostrel::file_reading::readText(path, text), ostrel::file_reading::readBytes(path, bytes),
            ostrel::file_reading::openStream(path, stream), ostrel::file_reading::open(path, file),
            ostrel::file_reading::measure(path, size)};
    };

    // The missing file carries the system's code and message after the path. The pipe is turned
    // down by the reader itself, so its code is the empty error_code, which must compare equal to
    // a default one.
    const struct {
        fs::path path;
        std::string reason;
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
    ASSERT_TRUE(ostrel::file_reading::readText((tmp / "c.yml").string(), text).ok());
    EXPECT_EQ(text, "text");
    std::unique_ptr<std::istream> stream;
    ASSERT_TRUE(ostrel::file_reading::openStream((tmp / "c.yml").string(), stream).ok());
    // The braces stand for a default-made iterator, which marks the end of the stream.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stream), {}), "text");
    // Starts at -1, so a measure that answered ok without setting the size could not pass; "text"
    // is 4 bytes.
    std::int64_t size = -1;
    ASSERT_TRUE(ostrel::file_reading::measure((tmp / "c.yml").string(), size).ok());
    EXPECT_EQ(size, 4);
    for (const ReadResult& read : reads((tmp / "c.yml").string())) {
        EXPECT_TRUE(read.ok());
        EXPECT_EQ(read.reason(), "");
    }
}

// The size comes from the file opened: -1 and a refusal where nothing plain is there.
TEST(FileReading, SizeComesFromTheFile) {
    TempDir tmp;
    writeFile(tmp / "five", "12345");
    writeFile(tmp / "empty", "");

    // The expected size also says whether the call succeeds: 0 for the empty file is a success, -1
    // is a refusal. The last path is the temporary folder itself.
    for (const auto& [path, expected] :
         {std::pair{(tmp / "five").string(), std::int64_t{5}}, std::pair{(tmp / "empty").string(), std::int64_t{0}},
          std::pair{(tmp / "missing").string(), std::int64_t{-1}}, std::pair{tmp.str(), std::int64_t{-1}}}) {
        // Starts at 0, so the -1 expected after a refusal has to be written by measure.
        std::int64_t size = 0;
        EXPECT_EQ(ostrel::file_reading::measure(path, size).ok(), expected >= 0) << path;
        EXPECT_EQ(size, expected) << path;
    }
}

TEST(FileReading, ReadsGiveEveryByteUnchanged) {
    TempDir tmp;
    // The length 8 is needed: without it the string would end at the zero byte and hold just "a".
    // The bytes also cover a line ending that a text conversion would change and two values above
    // 127 that are not valid UTF-8.
    const std::string binary("a\0b\r\n\xff\x80z", 8);
    writeFile(tmp / "bin", binary);
    writeFile(tmp / "empty", "");

    std::string text;
    ASSERT_TRUE(ostrel::file_reading::readText((tmp / "bin").string(), text).ok());
    EXPECT_EQ(text, binary);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ostrel::file_reading::readBytes((tmp / "bin").string(), bytes).ok());
    EXPECT_EQ(bytes, bytesOf(binary));
    // The vector still holds the 8 bytes of the read before, so an empty file must clear it and
    // not merely add nothing. The text below is reused the same way.
    ASSERT_TRUE(ostrel::file_reading::readBytes((tmp / "empty").string(), bytes).ok());
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(ostrel::file_reading::readText((tmp / "empty").string(), text).ok());
    EXPECT_EQ(text, "");

    std::unique_ptr<std::istream> stream;
    ASSERT_TRUE(ostrel::file_reading::openStream((tmp / "bin").string(), stream).ok());
    ASSERT_TRUE(stream);
    // A streambuf iterator takes raw characters; a formatted one would skip the line ending as
    // white space.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>()), binary);
}

TEST(FileReading, ReadsOfWhatCannotBeOpenedFailClearly) {
    TempDir tmp;
    const std::string missing = (tmp / "missing").string();
    const std::string folder = tmp.str();
    // A missing path is told in the system's words, a folder in the reader's own.
    for (const auto& [path, reason] :
         {std::pair{missing, missing + ": " + systemWords(std::errc::no_such_file_or_directory)},
          std::pair{folder, folder + " is a folder, not a plain file"}}) {
        std::vector<std::uint8_t> bytes;
        const ReadResult bytesRead = ostrel::file_reading::readBytes(path, bytes);
        EXPECT_FALSE(bytesRead.ok()) << "readBytes gave bytes for " << path;
        EXPECT_EQ(bytesRead.reason(), reason);
        std::string text;
        const ReadResult textRead = ostrel::file_reading::readText(path, text);
        EXPECT_FALSE(textRead.ok()) << "readText gave text for " << path;
        EXPECT_EQ(textRead.reason(), reason);
        std::unique_ptr<std::istream> stream;
        const ReadResult streamRead = ostrel::file_reading::openStream(path, stream);
        // A refused open must leave the pointer null, since a caller may test the stream and not
        // the answer.
        EXPECT_FALSE(stream) << path;
        EXPECT_EQ(streamRead.reason(), reason);
    }
}

// A document that became a pipe, a device or a socket is never waited on: every read refuses it at once and says
// what it is, in the words the writers use; a link to one is refused under the link's own name.
TEST(FileReading, ReadsRefuseAnythingButAPlainFileAtOnce) {
    TempDir tmp;
    const fs::path pipe = tmp / "c.yml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, tmp / "link.yml");
    const fs::path socketPath = tmp / "s.yml";
    // Binding is what creates the socket file at the path, and it stays there after the descriptor
    // is closed.
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, to leave room for the terminating zero that strcpy writes; an overlong
    // temporary path stops the test before the copy.
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    std::vector<std::pair<std::string, std::string>> cases = {
        {pipe.string(), pipe.string() + " is not a plain file (a pipe); nothing is read from it"},
        {(tmp / "link.yml").string(),
         (tmp / "link.yml").string() + " is not a plain file (a pipe); nothing is read from it"},
        {socketPath.string(), socketPath.string() + " is not a plain file (a socket); nothing is read from it"},
    };
    // This device never reaches an end, so a read that accepted it would not finish. The case is
    // left out where the device does not exist.
    if (fs::exists("/dev/zero")) {
        cases.push_back({"/dev/zero", "/dev/zero is not a plain file (a device); nothing is read from it"});
    }
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        std::int64_t size = 0;
        std::string textFailure;
        std::string bytesFailure;
        std::string refusal;
        // Both flags start as true, the wrong answer, so they pass only if the calls ran and
        // refused.
        bool measured = true;
        bool streamed = true;
        // The calls only record their results here; the checks follow once the wait itself has
        // been judged.
        EXPECT_TRUE(ostrel_test::readsWithoutWaitingOn(pipe, [&] {
            measured = ostrel::file_reading::measure(path, size).ok();
            std::string text;
            textFailure = ostrel::file_reading::readText(path, text).reason();
            std::vector<std::uint8_t> bytes;
            bytesFailure = ostrel::file_reading::readBytes(path, bytes).reason();
            std::unique_ptr<std::istream> stream;
            refusal = ostrel::file_reading::openStream(path, stream).reason();
            streamed = stream != nullptr;
        })) << "a read waited on the pipe";
        EXPECT_FALSE(measured);
        EXPECT_EQ(size, -1);
        EXPECT_EQ(textFailure, reason);
        EXPECT_EQ(bytesFailure, reason);
        EXPECT_FALSE(streamed);
        EXPECT_EQ(refusal, reason);
    }
    ::close(listening);
    // The refusals must leave the pipe in place.
    EXPECT_TRUE(fs::is_fifo(pipe));

    // Through a link, a plain file is read as ever.
    writeFile(tmp / "real.yml", "real");
    // Shows that the link above was refused for what it leads to, not for being a link.
    fs::create_symlink(tmp / "real.yml", tmp / "alias.yml");
    std::string text;
    ASSERT_TRUE(ostrel::file_reading::readText((tmp / "alias.yml").string(), text).ok());
    EXPECT_EQ(text, "real");
    std::int64_t size = 0;
    ASSERT_TRUE(ostrel::file_reading::measure((tmp / "alias.yml").string(), size).ok());
    // 4 is the length of "real": the size is that of the file led to, not of the link.
    EXPECT_EQ(size, 4);
}

} // namespace
