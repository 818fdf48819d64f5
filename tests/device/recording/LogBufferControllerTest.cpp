/*
 * Checks the binary signal log from both ends: tests write logs through a LogBufferController,
 * then compare the raw file bytes or read them back with StudioLogParser. The call order under
 * test is configure, which opens the file and puts the header there at once, then writeRecord or
 * writeRecords, then close. Results separate a refused sample, which leaves an open recording
 * open, from a stop, which ends it, so later samples are refused. Size expectations follow from
 * the layout: 8 bytes, each name with a closing zero byte, then per record one 8-byte time and 8
 * bytes per signal. The last test covers the choice of log file name, which depends on the files
 * already on disk.
 */
#include <gtest/gtest.h>

#include "device/recording/LogBufferController.h"
#include "device/recording/LogFileNaming.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Log.h"
#include "support/LogCapture.h"
#include "support/PipeBound.h"
#include "support/TempDir.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Result = LogBufferController::RecordResult;

namespace {

// Builds the string byte by byte because expected headers and records are full of zeros, at which
// a string literal converted the usual way would end. Values above 127, such as 0xF8, keep their
// bit pattern through the cast.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// Goes through the application's own parser, so a test using this fails if writer and reader
// disagree on the layout. The result is null when the parsed resource is not a Log, which is why
// callers assert on it before looking at signals.
std::unique_ptr<Log> readBack(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    StudioLogParser parser;
    std::unique_ptr<Resource> resource = parser.read(in, std::filesystem::file_size(path)).take();
    return std::unique_ptr<Log>(dynamic_cast<Log*>(resource.release()));
}

// Gives distinct names, s0 up to s63 for a count of 64, so that a refusal can only come from the
// number of signals and not from a repeated name.
std::vector<std::string> numberedNames(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        names.push_back("s" + std::to_string(i));
    }
    return names;
}

// Member order matters here: path is built from dir, so dir has to be declared first. Destruction
// runs the other way, so the writer goes before the directory its file lives in.
class LogBufferControllerTest : public ::testing::Test {
protected:
    ostrel_test::TempDir dir;
    LogBufferController writer;
    std::filesystem::path path = dir / "run.oslog";
};

} // namespace

TEST_F(LogBufferControllerTest, WritesTheDocumentedBytesAndTheReaderGetsExactValues) {
    ASSERT_TRUE(writer.configure({"a", "bc"}, path.string()));
    EXPECT_EQ(writer.writeRecord(1.5, {1.0, -2.0}), Result::Written);
    EXPECT_EQ(writer.writeRecord(2.0, {0.1, 1e300}), Result::Written);
    ASSERT_TRUE(writer.close());

    // The signal count 2 comes first in little-endian order, then the names from the ninth byte
    // on, each ended by a zero: 8 + 2 + 3 = 13 bytes.
    const std::string header = bytes({2, 0, 0, 0, 0, 0, 0, 0, 0x61, 0, 0x62, 0x63, 0});
    // Three little-endian doubles make 24 bytes: the time 1.5 (0x3FF8...), then 1.0 (0x3FF0...)
    // and -2.0 (0xC000...) in the order of the names given to configure.
    const std::string record =
        bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0});
    const std::string file = ostrel_test::readFile(path);
    ASSERT_EQ(file.size(), header.size() + 2 * 24);
    EXPECT_EQ(file.substr(0, header.size()), header);
    EXPECT_EQ(file.substr(header.size(), 24), record);
    // The count includes the header, 13 + 2 * 24 = 61 here, and can still be asked for after
    // close.
    EXPECT_EQ(writer.getBytesWritten(), file.size());

    std::unique_ptr<Log> log = readBack(path);
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->signals.size(), 2u);
    EXPECT_EQ(log->signals[0].name, "a");
    EXPECT_EQ(log->signals[1].name, "bc");
    EXPECT_EQ(log->signals[0].times, (std::vector<double>{1.5, 2.0}));
    // Compared with exact equality on purpose: 0.1 has no exact binary form, so a trip through
    // text or float would show up here.
    EXPECT_EQ(log->signals[0].values, (std::vector<double>{1.0, 0.1}));
    EXPECT_EQ(log->signals[1].values, (std::vector<double>{-2.0, 1e300}));
}

TEST_F(LogBufferControllerTest, ManyRecordsThroughSeveralBufferFillsReadBackInOrder) {
    LogBufferController small(100); // a few records per buffer
    ASSERT_TRUE(small.configure({"x", "y", "z"}, path.string()));
    for (int i = 0; i < 1000; ++i) {
        // A record of three signals takes 32 bytes, so three fit into the 100-byte buffer with 4
        // bytes over. The 32000 bytes therefore cross many buffer ends, where a lost, repeated or
        // split record would shift everything after it.
        ASSERT_EQ(small.writeRecord(i * 0.25, {double(i), -double(i), i * 0.5}), Result::Written);
    }
    ASSERT_TRUE(small.close());
    std::unique_ptr<Log> log = readBack(path);
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->signals[2].values.size(), 1000u);
    // Spot checks deep in the run are enough to show order: value 777 is right only if no record
    // before it was dropped or doubled.
    EXPECT_EQ(log->signals[1].values[777], -777.0);
    EXPECT_EQ(log->signals[2].times[999], 999 * 0.25);
    EXPECT_DOUBLE_EQ(log->samplePeriod, 0.25);
}

TEST_F(LogBufferControllerTest, ConfiguringAgainTruncatesAndWritesAFreshHeader) {
    ASSERT_TRUE(writer.configure({"a", "b"}, path.string()));
    writer.writeRecord(1.0, {1.0, 2.0});
    // No close comes before this call, so configure has to cope with a recording that is still
    // open. The new log takes 10 + 16 = 26 bytes, fewer than the 12 + 24 of the first, so remains
    // of the old one would show in the comparison.
    ASSERT_TRUE(writer.configure({"c"}, path.string()));
    writer.writeRecord(3.0, {4.0});
    writer.close();
    EXPECT_EQ(ostrel_test::readFile(path), bytes({1, 0, 0, 0, 0, 0, 0, 0, 0x63, 0}) +
                                               bytes({0, 0, 0, 0, 0, 0, 8, 0x40, 0, 0, 0, 0, 0, 0, 0x10, 0x40}));
    // A log without signals holds records of one time each.
    ASSERT_TRUE(writer.configure({}, path.string()));
    writer.writeRecord(0.5, {});
    writer.close();
    // With no names the header is 8 bytes, and the single record is its 8-byte time.
    EXPECT_EQ(ostrel_test::readFile(path).size(), 16u);
}

TEST_F(LogBufferControllerTest, RefusesLogsTheReaderCouldNotOpen) {
    // The largest accepted count comes first and is read back, which pins the limit from both
    // sides together with the 65 names below.
    ASSERT_TRUE(writer.configure(numberedNames(64), path.string()));
    writer.writeRecord(0.0, std::vector<double>(64, 1.0));
    writer.close();
    std::unique_ptr<Log> accepted = readBack(path);
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(accepted->signals.size(), 64u);

    struct Case {
        std::vector<std::string> names;
        std::string message;
    };
    // The explicit length 8 keeps the zero byte inside the name; without it the string would be
    // just "bad". In the file such a byte would end the name early and the rest would be taken for
    // the next name.
    const std::vector<Case> cases = {
        {numberedNames(65), "Cannot record 65 signals in one log: at most 64 can be read back"},
        {{"ok", std::string("bad\0name", 8)}, "name contains a zero byte"},
    };
    for (const Case& c : cases) {
        ostrel_test::LogCapture capture(ostrel::PEEK);
        // A name not used before, so that the check for its absence shows the names are examined
        // before any file is created.
        const auto other = dir / "refused.oslog";
        EXPECT_FALSE(writer.configure(c.names, other.string()));
        EXPECT_TRUE(capture.contains("[ERROR]")) << capture.text();
        EXPECT_TRUE(capture.contains(c.message)) << capture.text();
        EXPECT_FALSE(std::filesystem::exists(other));
        EXPECT_FALSE(writer.isOpen());
    }
}

TEST_F(LogBufferControllerTest, AFileThatCannotBeOpenedIsReportedAndNothingIsWritten) {
    ostrel_test::LogCapture capture(ostrel::PEEK);
    // The parent folder does not exist, and configure is expected to fail rather than create it.
    const std::string missing = (dir / "no-such-folder" / "x.oslog").string();
    EXPECT_FALSE(writer.configure({"a"}, missing));
    EXPECT_TRUE(capture.contains("Failed to open file for writing: " + missing)) << capture.text();
    EXPECT_FALSE(writer.isOpen());
    // Samples that still arrive are refused with one line, not one per sample.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(writer.writeRecord(i, {1.0}), Result::Refused);
    }
    const std::string text = capture.text();
    const std::string line = "Error receiving multi signal sample";
    // First and last match at the same place means at most one occurrence. Two failed searches
    // would compare equal too, so the next check is needed to show that the line is there at all.
    EXPECT_EQ(text.find(line), text.rfind(line));
    EXPECT_NE(text.find(line), std::string::npos);
}

TEST_F(LogBufferControllerTest, ARecordThatDoesNotFitTheHeaderIsRefused) {
    ASSERT_TRUE(writer.configure({"a", "b"}, path.string()));
    // One value for two signals would put every later record out of step with the header. Only
    // this record is refused; the recording stays open, and the next line writes to it, giving 12
    // + 24 bytes in the end.
    EXPECT_EQ(writer.writeRecord(1.0, {1.0}), Result::Refused);
    EXPECT_EQ(writer.writeRecord(1.0, {1.0, 2.0}), Result::Written);
    writer.close();
    EXPECT_EQ(ostrel_test::readFile(path).size(), 12u + 24u);
}

TEST_F(LogBufferControllerTest, AFullDiskStopsTheRecordingAtOnce) {
    // A file-size limit makes writes fail as a full disk would; it binds root too.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file-size limit raises SIGXFSZ, whose default action ends the process. With
    // the signal ignored the write just returns an error, which is what the writer has to handle.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    const auto limitTo = [&](rlim_t bytes) {
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again without privileges.
        rlimit small = saved;
        small.rlim_cur = bytes;
        return setrlimit(RLIMIT_FSIZE, &small) == 0;
    };
    ostrel_test::LogCapture capture(ostrel::PEEK);
    LogBufferController small(64);

    // The header goes straight to the file, so a full disk shows before the first sample.
    ASSERT_TRUE(limitTo(4));
    // The header for "a" is 10 bytes, so it cannot fit in 4. The result is kept and the limit
    // lifted before anything is checked, so that the checks themselves do not run under it.
    const bool started = small.configure({"a"}, path.string());
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(started);
    EXPECT_FALSE(small.isOpen());
    EXPECT_TRUE(capture.contains("[ERROR] Failed to write the header of the signal log " + path.string()))
        << capture.text();

    // Full once records fill the buffer: the recording stops with the record that found it full.
    ASSERT_TRUE(small.configure({"a"}, path.string()));
    // Leaves room for the header and one 16-byte record. Records are accepted while they only go
    // to the 64-byte buffer, and the failure appears when the buffer has to be written out.
    ASSERT_TRUE(limitTo(10 + 16));
    Result result = Result::Written;
    int records = 0;
    for (; records < 100 && result == Result::Written; ++records) {
        result = small.writeRecord(records, {1.0});
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_EQ(result, Result::Stopped);
    // The loop counts the failing call too. Four records of 16 bytes fill the buffer, so the fifth
    // call is the latest that may report the stop.
    EXPECT_LE(records, 64 / 16 + 1);
    EXPECT_FALSE(small.isOpen());
    EXPECT_TRUE(capture.contains("[ERROR] Signal log recording stopped: " + path.string() +
                                 " writing the file failed (is the disk full?)"))
        << capture.text();
}

// Where a recording never goes: through a link at the log file's name (which may lead anywhere), into a pipe (whose
// opening would wait for a reader), a device or a folder; nor over a file when it must make a new one. Nothing is
// opened, nothing inside or outside changes, and the refusal names what is there.
TEST_F(LogBufferControllerTest, NothingIsRecordedThroughALinkOrIntoAnythingButARegularFile) {
    using Existing = LogBufferController::ExistingFile;
    const std::filesystem::path outside = dir / "outside";
    ostrel_test::writeFile(outside / "notes.txt", "26 bytes of outside text.\n");
    std::filesystem::create_directories(outside / "folder");
    const std::filesystem::path log = dir / "log";
    std::filesystem::create_directories(log);
    const std::filesystem::path at = log / "run.oslog";

    // Each case plants one thing at the log's path and names the start of the refusal expected for
    // it. The dangling link is tried under both modes, since neither may create the file it points
    // to. A hard link looks like a regular file by type, so it needs a case of its own.
    const struct {
        const char* what;
        std::function<void()> plant;
        Existing existing;
        std::string reason; // after the file's path
    } cases[] = {
        {"a link to an outside file", [&] { std::filesystem::create_symlink(outside / "notes.txt", at); },
         Existing::Overwrite, " is a link to " + (outside / "notes.txt").string() + ";"},
        {"a link to nowhere", [&] { std::filesystem::create_symlink(outside / "made.oslog", at); }, Existing::Refuse,
         " is a link to " + (outside / "made.oslog").string() + ";"},
        {"a link to nowhere, overwriting", [&] { std::filesystem::create_symlink(outside / "made.oslog", at); },
         Existing::Overwrite, " is a link to "},
        {"a link to an outside folder", [&] { std::filesystem::create_directory_symlink(outside / "folder", at); },
         Existing::Overwrite, " is a link to "},
        {"a hard link to an outside file", [&] { std::filesystem::create_hard_link(outside / "notes.txt", at); },
         Existing::Overwrite, " is a hard link"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, Existing::Overwrite, " is not a plain file"},
        {"a folder", [&] { std::filesystem::create_directory(at); }, Existing::Overwrite, " is a folder"},
        {"a file, to be made new", [&] { ostrel_test::writeFile(at, "an earlier log"); }, Existing::Refuse,
         " is a file;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the previous case planted. For a symbolic link this deletes the link and
        // not its target, so the outside folder stays usable for the next case.
        std::filesystem::remove_all(at);
        c.plant();
        // Both listings are taken after planting, so the planted entry counts as the state before
        // and only what configure does can make a difference.
        const auto outsideBefore = ostrel_test::entriesBelow(outside);
        const auto logBefore = ostrel_test::entriesBelow(log);
        ostrel_test::LogCapture capture(ostrel::PEEK);

        // Starts as true so that the check below fails if configure never got to return a result.
        bool started = true;
        std::string refusal;
        EXPECT_TRUE(ostrel_test::returnsWithoutWaitingOn(at, [&] {
            started = writer.configure({"a"}, at.string(), c.existing, &refusal);
        })) << "waited on the pipe";
        EXPECT_FALSE(started);
        EXPECT_FALSE(writer.isOpen());
        EXPECT_EQ(writer.writeRecord(1.0, {2.0}), Result::Refused);
        EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
        EXPECT_EQ(ostrel_test::entriesBelow(log), logBefore);
        const std::string start = at.string() + c.reason;
        // Only the beginning is compared, the path followed by the reason; the log line checked
        // next must carry the whole refusal text.
        EXPECT_EQ(refusal.substr(0, start.size()), start) << refusal;
        EXPECT_TRUE(capture.contains("[ERROR] Signal log not started: " + refusal + "\n")) << capture.text();
    }

    // Nor is a device a log file: the full disk of /dev/full is never reached.
    if (std::filesystem::exists("/dev/full")) {
        std::string refusal;
        EXPECT_FALSE(writer.configure({"a"}, "/dev/full", Existing::Overwrite, &refusal));
        EXPECT_EQ(refusal, "/dev/full is not a plain file; nothing is written through it or over it.");
    }

    // A file of its own is overwritten when that is allowed; what was at the name before is made new.
    std::filesystem::remove_all(at);
    // The old text is longer than the 10-byte header that replaces it, so a file overwritten
    // without being truncated would fail the comparison.
    ostrel_test::writeFile(at, "an earlier, longer log of the same name");
    ASSERT_TRUE(writer.configure({"a"}, at.string(), Existing::Overwrite));
    writer.close();
    EXPECT_EQ(ostrel_test::readFile(at), bytes({1, 0, 0, 0, 0, 0, 0, 0, 0x61, 0}));
    std::filesystem::remove(at);
    // With nothing at the name, the mode that refuses existing files has to create the log as
    // usual.
    ASSERT_TRUE(writer.configure({"a"}, at.string(), Existing::Refuse));
    writer.close();
    EXPECT_EQ(ostrel_test::readFile(at), bytes({1, 0, 0, 0, 0, 0, 0, 0, 0x61, 0}));
}

// The folder of the log may be reached through links: a "log" folder put on another disk.
TEST_F(LogBufferControllerTest, TheLogsFolderMayBeALink) {
    const std::filesystem::path otherDisk = dir / "other-disk";
    std::filesystem::create_directories(otherDisk);
    std::filesystem::create_directory_symlink(otherDisk, dir / "log");
    ASSERT_TRUE(writer.configure({"a"}, (dir / "log" / "run.oslog").string()));
    EXPECT_EQ(writer.writeRecord(1.0, {2.0}), Result::Written);
    ASSERT_TRUE(writer.close());
    // Read through the real folder and not through the link, which shows where the bytes ended up:
    // 10 of header and 16 of record.
    EXPECT_EQ(ostrel_test::readFile(otherDisk / "run.oslog").size(), 10u + 16u);
}

TEST_F(LogBufferControllerTest, TheSizeLimitEndsTheRecordingWithAWarning) {
    const std::uint64_t header = 8 + 2 + 2;
    // The limit is 12 + 72 + 10 = 94 bytes. Three records end at 84 and a fourth would end at 108,
    // so the 10 spare bytes check that no part of a record is written to use them up.
    writer.setSizeLimit(header + 3 * 24 + 10);
    ASSERT_TRUE(writer.configure({"a", "b"}, path.string()));
    ostrel_test::LogCapture capture(ostrel::PEEK);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(writer.writeRecord(i, {1.0, 2.0}), Result::Written);
    }
    EXPECT_EQ(writer.writeRecord(3, {1.0, 2.0}), Result::Stopped);
    EXPECT_TRUE(capture.contains("[WARNING]")) << capture.text();
    EXPECT_TRUE(capture.contains("log size limit")) << capture.text();
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(writer.writeRecord(4, {1.0, 2.0}), Result::Refused);
    // The test does not call close, so the stop itself must have brought the buffered records to
    // the file.
    EXPECT_EQ(std::filesystem::file_size(path), header + 3 * 24);
    std::unique_ptr<Log> log = readBack(path);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->signals[0].values.size(), 3u);
}

TEST_F(LogBufferControllerTest, RecordsInOneGoAreTheBytesOfRecordsOneByOne) {
    // 50 records of 3 signals from columns; buffers that fill in the middle of the run, and one smaller than a record.
    const std::size_t count = 50;
    std::vector<double> times(count);
    std::vector<std::vector<double>> columns(3, std::vector<double>(count));
    for (std::size_t r = 0; r < count; ++r) {
        times[r] = 1e-6 * static_cast<double>(r) + 0.1;
        for (std::size_t k = 0; k < 3; ++k) {
            // r * 7 + k differs for every row and column, so a swapped column or a shifted row
            // changes the bytes.
            columns[k][r] = static_cast<double>(r * 7 + k) / 3.0 - 5.0;
        }
    }
    const std::vector<const double*> pointers{columns[0].data(), columns[1].data(), columns[2].data()};
    const std::vector<std::string> names{"x", "yy", "z"};
    // The whole run is 12 or so bytes of header and 50 * 32 = 1600 bytes of records: the first
    // buffer holds all of it, the second seven records and 5 bytes over, the third half a record.
    for (const std::size_t bufferBytes : {std::size_t{1} << 20, std::size_t{32 * 7 + 5}, std::size_t{16}}) {
        SCOPED_TRACE(bufferBytes);
        LogBufferController single(bufferBytes);
        LogBufferController many(bufferBytes);
        const std::filesystem::path singlePath = dir / "single.oslog";
        ASSERT_TRUE(single.configure(names, singlePath.string()));
        ASSERT_TRUE(many.configure(names, path.string()));
        for (std::size_t r = 0; r < count; ++r) {
            ASSERT_EQ(single.writeRecord(times[r], {columns[0][r], columns[1][r], columns[2][r]}), Result::Written);
        }
        // In three calls, the last of them empty.
        EXPECT_EQ(many.writeRecords(times.data(), pointers, 20), Result::Written);
        // Columns are passed as bare pointers, so continuing at record 20 means moving every
        // column along with the times; moving only some would pair values with the wrong times.
        const std::vector<const double*> rest{pointers[0] + 20, pointers[1] + 20, pointers[2] + 20};
        EXPECT_EQ(many.writeRecords(times.data() + 20, rest, count - 20), Result::Written);
        EXPECT_EQ(many.writeRecords(times.data(), pointers, 0), Result::Written);
        EXPECT_EQ(many.getBytesWritten(), single.getBytesWritten());
        ASSERT_TRUE(single.close());
        ASSERT_TRUE(many.close());
        EXPECT_EQ(ostrel_test::readFile(path), ostrel_test::readFile(singlePath));
    }
}

TEST_F(LogBufferControllerTest, RecordsInOneGoStopAtTheSizeLimitWhereRecordsOneByOneWould) {
    const std::uint64_t header = 8 + 2 + 2;
    // The limit is 12 + 168 + 10 = 190 bytes, room for seven records and not for an eighth.
    writer.setSizeLimit(header + 7 * 24 + 10);
    ASSERT_TRUE(writer.configure({"a", "b"}, path.string()));
    std::vector<double> times(12, 0.5);
    std::vector<double> a(12, 1.0);
    std::vector<double> b(12, 2.0);
    ostrel_test::LogCapture capture(ostrel::PEEK);
    EXPECT_EQ(writer.writeRecords(times.data(), {a.data(), b.data()}, 5), Result::Written);
    // Five records are already in, so two of these five still fit and are kept: 12 + 7 * 24 = 180.
    // Stopped therefore does not mean that nothing of the batch was written.
    EXPECT_EQ(writer.writeRecords(times.data(), {a.data(), b.data()}, 5), Result::Stopped);
    EXPECT_TRUE(capture.contains("log size limit")) << capture.text();
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(std::filesystem::file_size(path), header + 7 * 24);
    EXPECT_EQ(writer.writeRecords(times.data(), {a.data(), b.data()}, 2), Result::Refused);
}

TEST_F(LogBufferControllerTest, RecordsInOneGoThatDoNotFitTheHeaderAreRefusedAndSaidOnce) {
    std::vector<double> times(4, 0.5);
    std::vector<double> a(4, 1.0);
    EXPECT_EQ(writer.writeRecords(times.data(), {a.data()}, 4), Result::Refused) << "no file is open";
    ASSERT_TRUE(writer.configure({"a", "b"}, path.string()));
    // Capturing starts after configure, and the line must still turn up once, although a call was
    // already refused before the file was opened.
    ostrel_test::LogCapture capture(ostrel::PEEK);
    EXPECT_EQ(writer.writeRecords(times.data(), {a.data()}, 4), Result::Refused);
    EXPECT_EQ(writer.writeRecords(times.data(), {a.data()}, 4), Result::Refused);
    // The same column may serve for both signals, and the two refusals before it have not ended
    // the recording: the file gets 12 + 4 * 24 bytes.
    EXPECT_EQ(writer.writeRecords(times.data(), {a.data(), a.data()}, 4), Result::Written);
    writer.close();
    EXPECT_EQ(ostrel_test::readFile(path).size(), 12u + 4 * 24u);
    EXPECT_NE(capture.text().find("Error receiving multi signal sample"), std::string::npos);
    EXPECT_EQ(capture.text().find("Error receiving multi signal sample"),
              capture.text().rfind("Error receiving multi signal sample"))
        << "said once, not per record";
}

TEST(LogFileNamingTest, NumbersLogFilesOnlyWhenOverwriteIsOff) {
    ostrel_test::TempDir project;
    auto logFile = [&](const std::string& name) { return (project / "log" / (name + ".oslog")).string(); };

    LogFileName first = chooseLogFile(project.str(), "setup", false);
    EXPECT_EQ(first.name, "setup");
    EXPECT_EQ(first.path, logFile("setup"));

    ostrel_test::writeFile(logFile("setup"), "x");
    ostrel_test::writeFile(logFile("setup1"), "x");
    // The plain name and the one numbered 1 are both taken, so the first free number is 2. The
    // returned name carries the number as well as the path.
    LogFileName third = chooseLogFile(project.str(), "setup", false);
    EXPECT_EQ(third.name, "setup2");
    EXPECT_EQ(third.path, logFile("setup2"));

    // With overwriting on, the files on disk play no part and the plain name comes back although
    // it exists.
    LogFileName overwritten = chooseLogFile(project.str(), "setup", true);
    EXPECT_EQ(overwritten.name, "setup");
    EXPECT_EQ(overwritten.path, logFile("setup"));
}
