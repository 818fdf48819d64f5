#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FileTestHelpers.h"
#include "core/files/ConfinedFolder.h"
#include "core/files/ReadableFile.h"
#include "core/system/LeasedMapping.h"
#include "model/files/log/OslogFormat.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Log.h"

using ostrel_test::LogCapture;
using ostrel_test::logLines;

namespace mapped_log_test {

namespace fs = std::filesystem;

constexpr std::size_t SIGNALS = 3;

double timeOf(std::size_t i) {
    return 0.25 + static_cast<double>(i) * 1e-3;
}
double valueOf(std::size_t i, std::size_t k) {
    return std::sin(static_cast<double>(i) * 1e-2 * static_cast<double>(k + 1)) + static_cast<double>(k);
}

// A log of SIGNALS signals and `records` records, its names of odd lengths so that its records start at an odd byte.
std::string logBytes(std::size_t records) {
    std::vector<char> bytes = ostrel::oslog::encodeHeader({"alpha", "be", "gamma7"});
    std::vector<double> values(SIGNALS);
    for (std::size_t i = 0; i < records; ++i) {
        for (std::size_t k = 0; k < SIGNALS; ++k) {
            values[k] = valueOf(i, k);
        }
        ostrel::oslog::appendRecord(bytes, timeOf(i), values);
    }
    return std::string(bytes.begin(), bytes.end());
}

std::unique_ptr<Log> readPath(const fs::path& file, std::string* refusalOut = nullptr) {
    DocumentRead answer = StudioLogParser().readOpened(ReadableFile(file.string()), nullptr);
    if (refusalOut != nullptr) {
        *refusalOut = answer.reason();
    }
    std::unique_ptr<Resource> resource = answer.take();
    auto* log = dynamic_cast<Log*>(resource.get());
    if (log == nullptr) {
        return nullptr;
    }
    resource.release();
    return std::unique_ptr<Log>(log);
}

// Whether the log holds exactly the records written: every time and every value, read now.
::testing::AssertionResult holdsWhatWasWritten(const Log& log, std::size_t records) {
    if (log.signals.size() != SIGNALS) {
        return ::testing::AssertionFailure() << log.signals.size() << " signals";
    }
    for (std::size_t k = 0; k < SIGNALS; ++k) {
        const LogSignal& signal = log.signals[k];
        if (signal.times.size() != records || signal.values.size() != records) {
            return ::testing::AssertionFailure() << "signal " << k << " has " << signal.values.size() << " samples";
        }
        for (std::size_t i = 0; i < records; ++i) {
            if (signal.times[i] != timeOf(i) || signal.values[i] != valueOf(i, k)) {
                return ::testing::AssertionFailure()
                       << "signal " << k << ", sample " << i << ": " << signal.times[i] << ", " << signal.values[i];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Whether the log's columns view the file's records in place (a record apart) rather than columns of their own.
bool mapped(const Log& log) {
    return !log.signals.empty() && log.signals[0].values.stride() == ostrel::oslog::recordSize(SIGNALS);
}

void writeInPlace(const fs::path& file, off_t at, const std::string& bytes, int flags) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | flags);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// A log read in place from its file goes on showing the file as it was opened whatever another program does to the
// file meanwhile: cut it short (which would make reading the mapping past the new end kill the studio), write other
// numbers over it, empty it and write it anew, remove it, put another file in its place. The program that changes the
// file waits until the log has copied the file in (its open or truncation returns only then); the log's numbers are
// then its own.
TEST(MappedLog, ALogShowsItsFileAsOpenedWhateverHappensToTheFileLater) {
    constexpr std::size_t RECORDS = 200000; // 6.4 MB
    const std::string bytes = logBytes(RECORDS);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
    };
    const std::vector<Case> cases{
        {"cut to nothing", [](const fs::path& file) { ASSERT_EQ(::truncate(file.c_str(), 0), 0); }},
        {"cut to a tenth",
         [&](const fs::path& file) { ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(bytes.size() / 10)), 0); }},
        {"written over in place",
         [&](const fs::path& file) { writeInPlace(file, 20, std::string(bytes.size() - 40, '\x7f'), 0); }},
        {"emptied and written anew", [](const fs::path& file) { writeInPlace(file, 0, logBytes(10), O_TRUNC); }},
        {"removed", [](const fs::path& file) { ASSERT_TRUE(fs::remove(file)); }},
        {"replaced by another file",
         [](const fs::path& file) {
             ostrel_test::writeFile(file.string() + ".new", logBytes(10));
             fs::rename(file.string() + ".new", file);
         }},
    };
    // Patience enough for the copy on the busiest machine: this is about what is kept, not how fast.
    struct Patience {
        Patience() { LeasedMapping::setCopyPatience(std::chrono::seconds(20)); }
        ~Patience() { LeasedMapping::setCopyPatience(std::chrono::milliseconds(400)); }
    } patience;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ostrel_test::TempDir dir;
        const fs::path file = dir / "run.oslog";
        ostrel_test::writeFile(file, bytes);
        std::unique_ptr<Log> log = readPath(file);
        ASSERT_NE(log, nullptr);
        ASSERT_TRUE(mapped(*log)) << "the log was copied, not mapped: nothing here tests the mapping";
        ASSERT_TRUE(holdsWhatWasWritten(*log, RECORDS));
        c.change(file);
        EXPECT_TRUE(holdsWhatWasWritten(*log, RECORDS));
        // A signal kept beyond its log keeps its numbers too.
        const LogSignal kept = log->signals[2];
        log.reset();
        EXPECT_EQ(kept.values[RECORDS - 1], valueOf(RECORDS - 1, 2));
    }
}

// A file that a program still has open for writing (a recording going on) cannot be leased: it is read into memory
// of the log's own, as a stream is, and later writes to the file do not reach the log.
TEST(MappedLog, AFileOpenForWritingIsReadIntoColumnsOfItsOwn) {
    ostrel_test::TempDir dir;
    const fs::path file = dir / "run.oslog";
    ostrel_test::writeFile(file, logBytes(5000));
    const int writer = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::unique_ptr<Log> log = readPath(file);
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(mapped(*log));
    EXPECT_EQ(log->signals[0].values.stride(), sizeof(double));
    EXPECT_TRUE(holdsWhatWasWritten(*log, 5000));
    ASSERT_EQ(::pwrite(writer, std::string(4000, '\x33').data(), 4000, 100), 4000);
    ::close(writer);
    EXPECT_TRUE(holdsWhatWasWritten(*log, 5000));
}

// Only a regular file is read, and it is opened without waiting: a pipe (which would wait for a writer) or a folder is
// refused at once, as a file that cannot be opened, with the reason the user reads; so is a missing file.
TEST(MappedLog, AnythingButARegularFileIsRefusedAtOnce) {
    ostrel_test::TempDir dir;
    const fs::path pipe = dir / "pipe.oslog";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path folder = dir / "folder.oslog";
    fs::create_directory(folder);
    const std::vector<std::pair<fs::path, std::string>> cases{
        {pipe, pipe.string() + " is not a plain file (a pipe); nothing is read from it"},
        {folder, folder.string() + " is a folder, not a plain file"},
        {dir / "absent.oslog", (dir / "absent.oslog").string() + ": No such file or directory"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.string());
        const auto started = std::chrono::steady_clock::now();
        const DocumentRead answer = StudioLogParser().readOpened(ReadableFile(path.string()), nullptr);
        EXPECT_TRUE(answer.unopened()) << "read";
        EXPECT_EQ(answer.reason(), reason);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
}

// Read in place or read through a stream, a file gives the same log or the same refusal, with the same lines logged:
// whole files, cut ones and every kind of damaged header.
TEST(MappedLog, ReadInPlaceAFileGivesWhatReadingItThroughAStreamGives) {
    const auto u64 = [](std::uint64_t value) {
        std::vector<char> out;
        ostrel::oslog::appendU64(out, value);
        return std::string(out.begin(), out.end());
    };
    const auto header = [](const std::vector<std::string>& names) {
        const std::vector<char> out = ostrel::oslog::encodeHeader(names);
        return std::string(out.begin(), out.end());
    };
    const auto record = [](double time, const std::vector<double>& values) {
        std::vector<char> out;
        ostrel::oslog::appendRecord(out, time, values);
        return std::string(out.begin(), out.end());
    };
    const std::string two = header({"a", "bb"});
    const std::string records = record(0, {1, 2}) + record(1, {3, 4}) + record(2, {5, 6});
    const std::vector<std::pair<const char*, std::string>> cases{
        {"whole", logBytes(3000)},
        {"count only", u64(0)},
        {"count cut short", std::string(5, '\0')},
        {"more than 64 signals", u64(65) + std::string(200, 'x')},
        {"cut inside a time", two + records + std::string(3, '\x01')},
        {"cut after a value", two + records + record(3, {7, 8}).substr(0, 16)},
        {"cut inside the last name", u64(2) + std::string("a\0b", 3)},
        {"file ends before a name", u64(2) + std::string("a\0", 2)},
        {"a name where the records begin", header({"a", "b", "extra"}).replace(0, 8, u64(2)) + records},
        {"one signal declared more than named", u64(3) + std::string("a\0bb\0", 5) + records},
        {"records out of step with the header", two + records + std::string(8, '\x40')},
        {"an empty name", header({"a", ""}) + records},
        {"times going back, cut", two + record(5, {1, 2}) + record(1, {3, 4}) + std::string(4, '\0')},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        ostrel_test::TempDir dir;
        const fs::path file = dir / "run.oslog";
        ostrel_test::writeFile(file, bytes);

        std::string streamRefusal;
        LogCapture streamCapture;
        std::ifstream stream(file, std::ios::binary);
        DocumentRead streamAnswer = StudioLogParser().read(stream, bytes.size());
        streamRefusal = streamAnswer.reason();
        std::unique_ptr<Resource> fromStream = streamAnswer.take();
        const std::vector<std::string> streamLines = logLines(streamCapture);

        std::string pathRefusal;
        std::unique_ptr<Resource> fromPath;
        std::vector<std::string> pathLines;
        {
            LogCapture pathCapture;
            DocumentRead pathAnswer = StudioLogParser().readOpened(ReadableFile(file.string()), nullptr);
            pathRefusal = pathAnswer.reason();
            fromPath = pathAnswer.take();
            pathLines = logLines(pathCapture);
        }
        EXPECT_EQ(pathRefusal, streamRefusal);
        EXPECT_EQ(pathLines, streamLines);
        const auto* a = dynamic_cast<const Log*>(fromStream.get());
        const auto* b = dynamic_cast<const Log*>(fromPath.get());
        ASSERT_EQ(a != nullptr, b != nullptr);
        if (a == nullptr) {
            continue;
        }
        EXPECT_EQ(b->cutNote, a->cutNote);
        EXPECT_EQ(b->duration, a->duration);
        ASSERT_EQ(b->signals.size(), a->signals.size());
        for (std::size_t k = 0; k < a->signals.size(); ++k) {
            EXPECT_EQ(b->signals[k].name, a->signals[k].name);
            EXPECT_EQ(b->signals[k].times, a->signals[k].times);
            EXPECT_EQ(b->signals[k].values, a->signals[k].values);
        }
    }
}

} // namespace mapped_log_test

namespace mapped_log_test {

// The studio's own recorder may start a recording over a log that a tab shows (the user chose to replace it): a new
// file takes the log's name, and the file the log shows is left as it is, never opened for writing. So the recording
// starts at once, without waiting for the log to let go of its file, and the log goes on reading that file in place.
TEST(MappedLog, ARecordingStartedOverALogOnShowReplacesItsFileAndTheLogKeepsItsNumbers) {
    ostrel_test::TempDir dir;
    const fs::path file = dir / "run.oslog";
    ostrel_test::writeFile(file, logBytes(100000));
    std::unique_ptr<Log> log = readPath(file);
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(mapped(*log));
    const int fd = ConfinedFolder(dir.str()).openFileForWriting("run.oslog", true);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    EXPECT_EQ(ostrel_test::readFile(file), "new");
    EXPECT_TRUE(holdsWhatWasWritten(*log, 100000));
    ASSERT_TRUE(log->mappedFile);
    EXPECT_EQ(log->mappedFile->state(), LeasedMapping::State::Mapped) << "the log had to let go of its file";
}

namespace {

// A folder mirrored through FUSE (bindfs), as sshfs, rclone or a virtual machine's shared folder serve one: the
// mirror's files can change behind this system's back, in the folder it mirrors. None where FUSE cannot be mounted.
class FuseMirror {
public:
    FuseMirror(const fs::path& source, const fs::path& mountPoint) : mountPoint_(mountPoint) {
        fs::create_directories(mountPoint);
        const std::string command =
            "bindfs --no-allow-other '" + source.string() + "' '" + mountPoint.string() + "' 2>/dev/null";
        mounted_ = std::system(command.c_str()) == 0;
    }
    ~FuseMirror() {
        if (mounted_) {
            const std::string command = "fusermount -u '" + mountPoint_.string() + "' 2>/dev/null || umount -l '" +
                                        mountPoint_.string() + "' 2>/dev/null";
            [[maybe_unused]] const int ended = std::system(command.c_str());
        }
    }
    bool mounted() const { return mounted_; }

private:
    fs::path mountPoint_;
    bool mounted_ = false;
};

// An overlay of a lower folder, as containers, live systems and sandboxes mount one: its files are the lower folder's
// until written through the overlay, and a change made in the lower folder shows through it. A lease on the overlay's
// file is not broken by it. None where the system refuses the mount (not root, or no overlay in the kernel).
class OverlayMount {
public:
    OverlayMount(const fs::path& lower, const fs::path& scratch) : mountPoint_(scratch / "merged") {
        fs::create_directories(scratch / "upper");
        fs::create_directories(scratch / "work");
        fs::create_directories(mountPoint_);
        const std::string options = "lowerdir=" + lower.string() + ",upperdir=" + (scratch / "upper").string() +
                                    ",workdir=" + (scratch / "work").string();
        const std::string command =
            "mount -t overlay overlay -o '" + options + "' '" + mountPoint_.string() + "' 2>/dev/null";
        mounted_ = std::system(command.c_str()) == 0;
    }
    ~OverlayMount() {
        if (mounted_) {
            const std::string command = "umount -l '" + mountPoint_.string() + "' 2>/dev/null";
            [[maybe_unused]] const int ended = std::system(command.c_str());
        }
    }
    bool mounted() const { return mounted_; }
    const fs::path& path() const { return mountPoint_; }

private:
    fs::path mountPoint_;
    bool mounted_ = false;
};

} // namespace

// A file on a file system whose files can change without the lease on the open file being broken (FUSE, network and
// shared folders, an overlay whose layer changes) is never mapped: a lease there would never be broken, and a page of
// the file cut behind it would end the studio on its next read, or show what was written. It is read into memory of
// the log's own, and a change to the file later changes nothing the log shows. Each case changes the file where it
// lies as another program would: at the far end of a FUSE mirror, in an overlay's lower folder, in the folder a FUSE
// mirror serves under an overlay.
TEST(MappedLog, ALogOnAFileSystemThatDoesNotBreakLeasesIsReadIntoMemory) {
    enum class Mount { Fuse, Overlay, OverlayOverFuse };
    struct Case {
        const char* what;
        Mount mount;
        bool cut; // cut to 100 bytes, or written over in place
    };
    const std::vector<Case> cases{
        {"FUSE mirror, cut at the far end", Mount::Fuse, true},
        {"overlay, its lower file cut", Mount::Overlay, true},
        {"overlay, its lower file written over", Mount::Overlay, false},
        {"overlay over a FUSE mirror, cut at the far end", Mount::OverlayOverFuse, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ostrel_test::TempDir dir;
        const fs::path source = dir / "served";
        fs::create_directories(source);
        const std::string written = logBytes(100000);
        ostrel_test::writeFile(source / "run.oslog", written);
        std::optional<FuseMirror> mirror;
        std::optional<OverlayMount> overlay;
        fs::path shown = source;
        if (c.mount != Mount::Overlay) {
            mirror.emplace(source, dir / "mirror");
            if (!mirror->mounted()) {
                std::cout << "[ SKIPPED  ] " << c.what
                          << ": no FUSE file system can be mounted here (bindfs and /dev/fuse, as root)\n";
                continue;
            }
            shown = dir / "mirror";
        }
        if (c.mount != Mount::Fuse) {
            overlay.emplace(shown, dir / "overlay");
            if (!overlay->mounted()) {
                std::cout << "[ SKIPPED  ] " << c.what << ": the system refuses an overlay mount here (root only)\n";
                continue;
            }
            shown = overlay->path();
        }
        std::unique_ptr<Log> log = readPath(shown / "run.oslog");
        ASSERT_NE(log, nullptr);
        EXPECT_FALSE(mapped(*log));
        EXPECT_FALSE(log->mappedFile);
        if (c.cut) {
            // The layer's or the server's side cuts the file; a mirror learns of it once its view of the file's size
            // is renewed (a second or so), and a mapped page past the new end would then end the process on its next
            // read.
            ASSERT_EQ(::truncate((source / "run.oslog").c_str(), 100), 0);
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (fs::file_size(shown / "run.oslog") != 100 && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ASSERT_EQ(fs::file_size(shown / "run.oslog"), 100u);
        } else {
            // 4 MB of other numbers written into the records in place: mapped, they would be drawn.
            const int fd = ::open((source / "run.oslog").c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            const std::string other(std::size_t{4} << 20, '\x41');
            ASSERT_EQ(::pwrite(fd, other.data(), other.size(), 4096), static_cast<ssize_t>(other.size()));
            ::close(fd);
        }
        EXPECT_TRUE(holdsWhatWasWritten(*log, 100000));
    }
}

} // namespace mapped_log_test
