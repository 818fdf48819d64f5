/*
 * Checks how the bytes of a studio log become named signals with times and values, and what the
 * user is told when they do not. A file is an 8-byte signal count, names that each end in a zero
 * byte, and records of one time and one value per signal. The first helpers build such bytes,
 * readLog parses them from memory, and readForUser goes through a real file to obtain the refusal
 * text too. The tests then cover whole, cut, damaged, random and large files. Two stream buffers
 * near the end serve and watch a log too large to build in memory cheaply.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "model/FileTestHelpers.h"
#include "model/files/log/OslogFormat.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Log.h"
#include "support/MappedMemory.h"

using ostrel_test::LogCapture;
using ostrel_test::logLines;
using Lines = std::vector<std::string>;

namespace {

// Little-endian bytes, built here independently of the reader's own decoding.
std::string u64(std::uint64_t value) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) {
        // Takes the lowest byte first, so the value 2 becomes 02 followed by seven zero bytes on a
        // machine of either byte order.
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    return bytes;
}

// Copies the bit pattern of the double and leaves the byte order to u64: 1.5 has the bits
// 0x3FF8000000000000 and so ends in the bytes F8 3F.
std::string f64(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return u64(bits);
}

// The count comes from the list itself, so it agrees with the number of names; tests that need a
// wrong count put u64 and raw names together themselves. For a and b the result is 8 + 2 + 2 = 12
// bytes.
std::string header(const std::vector<std::string>& names) {
    std::string bytes = u64(names.size());
    for (const std::string& name : names) {
        bytes += name;
        bytes.push_back('\0');
    }
    return bytes;
}

// Takes 8 bytes for the time and 8 for each value, so the caller must pass as many values as the
// header has names, unless a mismatch is the point of the test.
std::string record(double time, const std::vector<double>& values) {
    std::string bytes = f64(time);
    for (double value : values) {
        bytes += f64(value);
    }
    return bytes;
}

// Gives null when the parser refuses the bytes, and drops the reason; tests that need the reason
// use readForUser.
std::unique_ptr<Log> readLog(const std::string& bytes) {
    StudioLogParser parser;
    return ostrel_test::parseAs<Log>(parser, bytes);
}

// The counter is signed because the parser's remaining count can reach -1 when the last name lacks
// its zero byte.
std::string remaining(const char* line, long long counter) {
    return std::string(line) + std::to_string(counter);
}

// The three lines of a read without complaint. The start value is what follows the 8-byte count,
// so names are still included in it; the end value appears twice because nothing is read between
// the last two lines.
Lines completeRead(long long start, long long end) {
    return {remaining("[INFO] Read number of signals. Bytes remaining: ", start),
            remaining("[INFO] Reached EOF while reading time. Bytes remaining: ", end),
            remaining("[INFO] Parsing complete. Final bytes remaining: ", end)};
}

} // namespace

TEST(StudioLogParser, HandWrittenBytesMatchTheSharedLayout) {
    // Signals a and bc, then one record at time 1.5 with the values 1.0 and -2.0.
    const std::string bytes = std::string("\x02\0\0\0\0\0\0\0", 8) + std::string("a\0bc\0", 5) +
                              std::string("\0\0\0\0\0\0\xF8\x3F", 8) + std::string("\0\0\0\0\0\0\xF0\x3F", 8) +
                              std::string("\0\0\0\0\0\0\0\xC0", 8);
    // Checks the project's own encoder against the bytes written by hand, so that encoder and
    // parser cannot share a mistake about the layout unnoticed.
    std::vector<char> encoded = ostrel::oslog::encodeHeader({"a", "bc"});
    ostrel::oslog::appendRecord(encoded, 1.5, {1.0, -2.0});
    EXPECT_EQ(std::string(encoded.begin(), encoded.end()), bytes);
    // One time and two values of 8 bytes each make 24.
    EXPECT_EQ(ostrel::oslog::recordSize(2), 24u);

    LogCapture capture;
    auto log = readLog(bytes);
    ASSERT_TRUE(log);
    ASSERT_EQ(log->signals.size(), 2u);
    EXPECT_EQ(log->signals[0].name, "a");
    EXPECT_EQ(log->signals[1].name, "bc");
    EXPECT_EQ(log->signals[0].times, std::vector<double>{1.5});
    EXPECT_EQ(log->signals[1].times, std::vector<double>{1.5});
    EXPECT_EQ(log->signals[0].values, std::vector<double>{1.0});
    EXPECT_EQ(log->signals[1].values, std::vector<double>{-2.0});
    EXPECT_TRUE(log->signals[0].unit.empty());
    // A single sample spans no time, so duration and sample period are both zero.
    EXPECT_EQ(log->duration, 0.0);
    EXPECT_EQ(log->samplePeriod, 0.0);
    // The file has 8 + 5 + 24 = 37 bytes, and 29 remain once the count is read.
    EXPECT_EQ(logLines(capture), completeRead(29, 0));
}

TEST(StudioLogParser, ReadsGoldenFile) {
    LogCapture capture;
    auto log = readLog(ostrel_test::golden("two_signals.oslog"));
    ASSERT_TRUE(log);
    ASSERT_EQ(log->signals.size(), 2u);
    EXPECT_EQ(log->signals[0].times, (std::vector<double>{0.0, 0.5, 1.0}));
    EXPECT_EQ(log->signals[1].times, (std::vector<double>{0.0, 0.5, 1.0}));
    EXPECT_EQ(log->signals[0].values, (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(log->signals[1].values, (std::vector<double>{-2.0, -4.0, -6.0}));
    // The duration is the last time minus the first, and the period divides it by the number of
    // steps: 1.0 over two steps gives 0.5.
    EXPECT_EQ(log->duration, 1.0);
    EXPECT_EQ(log->samplePeriod, 0.5);
    // Three records of 24 bytes are 72, which leaves 5 of the 77 bytes for the names and their
    // zero bytes.
    EXPECT_EQ(logLines(capture), completeRead(77, 0));
}

TEST(StudioLogParser, ShapesOfValidFiles) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> names;
        std::vector<std::size_t> samples;
        double duration;
        double samplePeriod;
    };
    // 64 is the largest number of signals accepted; the tests of refusals use 65.
    std::vector<std::string> many(64);
    for (std::size_t i = 0; i < many.size(); ++i) {
        many[i] = "s" + std::to_string(i);
    }
    // Duration and period follow the times even when these run backwards: 2, 1, 0 give -2 and,
    // over two steps, -1. The three stray bytes after the times 0 and 4 are dropped, which leaves
    // two samples, a duration of 4 and a period of 4.
    const Case cases[] = {
        {"no signals", u64(0), {}, {}, 0.0, 0.0},
        {"no signals, records of times only", u64(0) + f64(1.0) + f64(2.0), {}, {}, 0.0, 0.0},
        {"names only", header({"x", "y"}), {"x", "y"}, {0, 0}, 0.0, 0.0},
        {"empty name", header({""}) + record(3.0, {7.0}), {""}, {1}, 0.0, 0.0},
        {"names that are not text, with records that fit them",
         header({"a", "\xFF\xFE", "b\x01"}) + record(1.0, {1.0, 2.0, 3.0}) + record(2.0, {4.0, 5.0, 6.0}),
         {"a", "\xFF\xFE", "b\x01"},
         {2, 2, 2},
         1.0,
         1.0},
        {"names beyond ASCII",
         header({"Drehzahl_\xC2\xB5s", "\xE2\x82\xAC"}) + record(1.0, {1.0, 2.0}),
         {"Drehzahl_\xC2\xB5s", "\xE2\x82\xAC"},
         {1, 1},
         0.0,
         0.0},
        {"64 signals", header(many), many, std::vector<std::size_t>(64, 0), 0.0, 0.0},
        {"decreasing times",
         header({"v"}) + record(2.0, {0}) + record(1.0, {0}) + record(0.0, {0}),
         {"v"},
         {3},
         -2.0,
         -1.0},
        {"cut inside a time",
         header({"v"}) + record(0.0, {1}) + record(4.0, {2}) + std::string("\x01\x02\x03", 3),
         {"v"},
         {2},
         4.0,
         4.0},
    };
    for (const Case& c : cases) {
        auto log = readLog(c.bytes);
        ASSERT_TRUE(log) << c.what;
        // The loop below indexes the signals by the expected names, so a wrong count has to stop
        // the test first.
        ASSERT_EQ(log->signals.size(), c.names.size()) << c.what;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(log->signals[i].name, c.names[i]) << c.what;
            EXPECT_EQ(log->signals[i].times.size(), c.samples[i]) << c.what;
            EXPECT_EQ(log->signals[i].values.size(), c.samples[i]) << c.what;
        }
        EXPECT_EQ(log->duration, c.duration) << c.what;
        EXPECT_EQ(log->samplePeriod, c.samplePeriod) << c.what;
    }
}

TEST(StudioLogParser, ExactLinesForTruncatedFiles) {
    struct Case {
        const char* what;
        std::string bytes;
        // Whether a log is returned at all; a cut file can give one and still log an error or a
        // warning.
        bool gives;
        Lines lines;
    };
    const std::string two = header({"a", "b"}); // 12 bytes
    // The counters can be checked by hand. With 5 bytes of a time after the header, 4 + 5 = 9
    // remain after the count and 5 at the end, as a partial field is not counted as read. The name
    // "ab" without its zero byte ends at -1, because the missing byte is counted as well.
    const Case cases[] = {
        {"empty file", "", false, {"[ERROR] Failed to read the number of signals."}},
        {"count cut short", std::string(7, '\0'), false, {"[ERROR] Failed to read the number of signals."}},
        {"exactly the count", u64(0), true, completeRead(0, 0)},
        {"time cut short",
         two + std::string(5, '\x11'),
         true,
         {"[INFO] Read number of signals. Bytes remaining: 9",
          "[INFO] Reached EOF while reading time. Bytes remaining: 5",
          "[WARNING] This log was cut short: its file ends part-way through its first record, so it holds no samples.",
          "[INFO] Parsing complete. Final bytes remaining: 5"}},
        {"cut after the first of two values",
         two + record(0, {1, 2}) + f64(1.0) + f64(3.0),
         true,
         {"[INFO] Read number of signals. Bytes remaining: 44", "[ERROR] Error reading signal value from log file.",
          "[INFO] Reached EOF while reading time. Bytes remaining: 0",
          "[WARNING] This log was cut short: its file ends part-way through record 2. It shows the 1 whole record "
          "before it and the first of the 2 values of record 2.",
          "[INFO] Parsing complete. Final bytes remaining: 0"}},
        {"cut inside the first value",
         two + f64(1.0) + std::string(3, '\0'),
         true,
         {"[INFO] Read number of signals. Bytes remaining: 15", "[ERROR] Error reading signal value from log file.",
          "[INFO] Reached EOF while reading time. Bytes remaining: 3",
          "[WARNING] This log was cut short: its file ends part-way through its first record, so it holds no samples.",
          "[INFO] Parsing complete. Final bytes remaining: 3"}},
        {"last name cut before its zero byte",
         u64(1) + "ab",
         true,
         {"[INFO] Read number of signals. Bytes remaining: 2",
          "[INFO] Reached EOF while reading time. Bytes remaining: -1",
          "[WARNING] This log was cut short: its file ends inside the name of its last signal, so it holds no samples.",
          "[INFO] Parsing complete. Final bytes remaining: -1"}},
        {"file ends before a name",
         u64(2) + std::string("a\0", 2),
         false,
         {"[INFO] Read number of signals. Bytes remaining: 2", "[ERROR] Failed to read signal name."}},
        {"no byte of any name",
         u64(1),
         false,
         {"[INFO] Read number of signals. Bytes remaining: 0", "[ERROR] Failed to read signal name."}},
        {"65 signals",
         u64(65) + std::string(65 * 2, 'x'),
         false,
         {"[INFO] Read number of signals. Bytes remaining: 130",
          "[ERROR] The log file declares 65 signals; at most 64 are allowed."}},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the lines of one read out of the next comparison.
        LogCapture capture;
        auto log = readLog(c.bytes);
        EXPECT_EQ(log != nullptr, c.gives) << c.what;
        EXPECT_EQ(logLines(capture), c.lines) << c.what;
    }
}

TEST(StudioLogParser, CutRecordKeepsTheValuesBeforeTheCut) {
    auto log =
        readLog(header({"a", "b", "c"}) + record(0, {1, 2, 3}) + record(1, {4, 5, 6}) + f64(2) + f64(7) + f64(8));
    ASSERT_TRUE(log);
    // The last record has its time and two of three values, so a and b gain a third sample and c
    // does not. Signals of one log may therefore differ in length, and each has as many times as
    // values.
    EXPECT_EQ(log->signals[0].values, (std::vector<double>{1, 4, 7}));
    EXPECT_EQ(log->signals[1].values, (std::vector<double>{2, 5, 8}));
    EXPECT_EQ(log->signals[2].values, (std::vector<double>{3, 6}));
    EXPECT_EQ(log->signals[0].times, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(log->signals[2].times, (std::vector<double>{0, 1}));
    // The time of the cut record counts too: 2 - 0 over two steps gives a period of 1.
    EXPECT_EQ(log->duration, 2.0);
    EXPECT_EQ(log->samplePeriod, 1.0);
}

namespace {

// What the studio gets when it reads a file for the user: the log, or the reason it was refused; and the log lines.
struct UserRead {
    // Null when the file was refused.
    std::unique_ptr<Log> log;
    // Empty when a log was opened, even if that log was cut.
    std::string refusal;
    Lines lines;
};

// Goes through a file on disk and an ifstream, and passes the size along. The capture starts after
// the file is written, so its lines belong to the read alone.
UserRead readForUser(const std::string& bytes) {
    ostrel_test::TempDir dir;
    ostrel_test::writeFile(dir / "run.oslog", bytes);
    std::ifstream stream(dir / "run.oslog", std::ios::binary);
    LogCapture capture;
    UserRead outcome;
    DocumentRead answer = StudioLogParser().read(stream, bytes.size());
    outcome.refusal = answer.reason();
    std::unique_ptr<Resource> resource = answer.take();
    // Ownership moves only after the cast has shown a Log; a resource of another type stays with
    // its unique_ptr and is freed there.
    if (dynamic_cast<Log*>(resource.get()) != nullptr) {
        outcome.log.reset(static_cast<Log*>(resource.release()));
    }
    outcome.lines = logLines(capture);
    return outcome;
}

// Records of `signals` values each at the times 0, 1 ms, 2 ms, ...; the values are not in order.
std::string records(std::size_t count, std::size_t signals, double firstTime = 0.0) {
    std::string bytes;
    for (std::size_t r = 0; r < count; ++r) {
        std::vector<double> values;
        for (std::size_t k = 0; k < signals; ++k) {
            // The value follows from record and signal alone, so a test can compute it again
            // instead of storing it. For three signals the argument 3 * r + k differs for each
            // value.
            values.push_back(std::sin(static_cast<double>(3 * r + k)) * 10.0);
        }
        bytes += record(firstTime + 1e-3 * static_cast<double>(r), values);
    }
    return bytes;
}

} // namespace

// A header that does not fit its records read as sound before: a count one above the names gave a nameless signal
// and every record out of step by a byte; now each such file is refused with a reason the user reads.
TEST(StudioLogParser, HeadersThatDoNotFitTheirRecordsAreRefusedWithTheReason) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string reason;
    };
    // Three names in 6 bytes, without a count, so that the cases can put a wrong count before
    // them.
    const std::string abc = std::string("a\0b\0c\0", 6);
    // With a count of 4, the search for a fourth name runs into the records. A first time of 0.0
    // is eight zero bytes and would pass for an empty name; 0.1 has no zero byte, so that case
    // looks different to the reader. In the size case, four records of 32 bytes make 128, which is
    // five 24-byte records and 8 bytes over.
    const Case cases[] = {
        {"one signal more declared than named", u64(4) + abc + records(5, 3),
         "its header declares 4 signals but names only 3"},
        {"one signal more declared than named, records from a time that is not round",
         u64(4) + abc + records(5, 3, 0.1), "its header declares 4 signals but names only 3"},
        {"one signal declared, none named", u64(1) + records(4, 1), "its header declares 1 signal but names none"},
        {"names more than the count", u64(2) + abc + records(4, 3),
         "its header declares 2 signals but names more: \"c\" follows the last of them"},
        {"a record size that does not divide the data", header({"a", "b"}) + records(4, 3),
         "its records do not fit its header of 2 signals: they are not a whole number of 24-byte records, and the "
         "times read at that size do not run in order"},
        {"a name missing, records of a signal fewer", u64(3) + std::string("a\0\0c\0", 5) + records(5, 2),
         "signal 2 of its 3 has no name, and its records do not fit its header"},
        {"a name that is not text, records of a signal fewer",
         u64(3) + std::string("a\0\xFF\xFE\0c\0", 8) + records(5, 2),
         "the name of signal 2 of its 3 is not text, and its records do not fit its header"},
        {"a count absurdly large", u64(std::uint64_t{1} << 40) + abc + records(2, 3),
         "its header declares 1099511627776 signals, more than the 64 a log can hold"},
        {"one signal more than a log can hold", u64(65) + std::string(65 * 2, 'x'),
         "its header declares 65 signals, more than the 64 a log can hold"},
        {"a header cut before a name", u64(3) + std::string("a\0b\0", 4),
         "the file ends before the name of signal 3 of its 3"},
        {"a header cut inside a name", u64(3) + std::string("a\0b", 3),
         "the file ends inside the name of signal 2 of its 3"},
        {"an empty file", "", "the file is empty"},
        {"a count cut short", std::string(5, '\x01'),
         "the file has only 5 bytes, too few for the number of its signals"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UserRead read = readForUser(c.bytes);
        EXPECT_EQ(read.log, nullptr) << "shown as sound";
        EXPECT_EQ(read.refusal, c.reason);
        ASSERT_FALSE(read.lines.empty());
        // A search backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(read.lines.back().rfind("[ERROR] ", 0), 0u) << read.lines.back();
        // The plain read refuses it alike.
        EXPECT_EQ(readLog(c.bytes), nullptr);
    }
    // The line of a refusal that has no line of its own names the reason.
    EXPECT_EQ(readForUser(u64(4) + abc + records(5, 3)).lines.back(),
              "[ERROR] The log file is damaged: its header declares 4 signals but names only 3.");
}

// A recording cut off (the studio stopped, the disk filled) ends part-way through a record: what was read opens, and
// the log says it was cut.
TEST(StudioLogParser, ALogCutAtItsEndOpensWithTheReadableRecordsAndANote) {
    struct Case {
        const char* what;
        std::string bytes;
        // Samples expected for each signal; they differ when the cut falls between two values.
        std::vector<std::size_t> samples;
        // Empty for a file that ends on a whole record.
        std::string note;
    };
    const std::string head = header({"a", "b", "c"});
    const std::string whole = records(3, 3);
    // Record 4 alone, 32 bytes, obtained by taking the first three records off a run of four.
    const std::string fourth = records(4, 3).substr(whole.size());
    // The cut positions count from the start of record 4: 20 bytes hold the time, one value and
    // half of the next, so only the first signal gets a fourth sample. With 24 bytes the second
    // gets one too, while 5 or 8 bytes hold no value and add nothing.
    const Case cases[] = {
        {"cut in the middle of a record",
         head + whole + fourth.substr(0, 20),
         {4, 3, 3},
         "This log was cut short: its file ends part-way through record 4. It shows the 3 whole records before it and "
         "the first of the 3 values of record 4."},
        {"cut after two of the values",
         head + whole + fourth.substr(0, 24),
         {4, 4, 3},
         "This log was cut short: its file ends part-way through record 4. It shows the 3 whole records before it and "
         "the first 2 of the 3 values of record 4."},
        {"cut after whole records, inside the next time",
         head + whole + fourth.substr(0, 5),
         {3, 3, 3},
         "This log was cut short: its file ends part-way through record 4. It shows the 3 whole records before it."},
        {"cut after whole records and the next time",
         head + whole + fourth.substr(0, 8),
         {3, 3, 3},
         "This log was cut short: its file ends part-way through record 4. It shows the 3 whole records before it."},
        {"cut after one record",
         head + records(1, 3) + fourth.substr(0, 3),
         {1, 1, 1},
         "This log was cut short: its file ends part-way through record 2. It shows the 1 whole record before it."},
        {"cut inside the first record",
         head + fourth.substr(0, 12),
         {0, 0, 0},
         "This log was cut short: its file ends part-way through its first record, so it holds no samples."},
        {"whole", head + whole, {3, 3, 3}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UserRead read = readForUser(c.bytes);
        ASSERT_NE(read.log, nullptr) << read.refusal;
        EXPECT_EQ(read.refusal, "");
        EXPECT_EQ(read.log->cutNote, c.note);
        const std::vector<double> times = {0.0, 1e-3, 2e-3, 3e-3};
        for (std::size_t k = 0; k < 3; ++k) {
            // Each signal's times must be the leading part of the common times, as long as its own
            // count of values.
            EXPECT_EQ(read.log->signals[k].times, std::vector<double>(times.begin(), times.begin() + c.samples[k]))
                << "signal " << k;
            ASSERT_EQ(read.log->signals[k].values.size(), c.samples[k]) << "signal " << k;
            for (std::size_t r = 0; r < c.samples[k]; ++r) {
                EXPECT_EQ(read.log->signals[k].values[r], std::sin(static_cast<double>(3 * r + k)) * 10.0);
            }
        }
        const bool noted = std::find(read.lines.begin(), read.lines.end(), "[WARNING] " + c.note) != read.lines.end();
        EXPECT_EQ(noted, !c.note.empty());
    }
}

// A recording is cut wherever the writer stopped: at any byte of its records, whatever its first time and values
// (a slot without a signal is recorded as NaN), it opens and is never taken for a header that does not fit.
TEST(StudioLogParser, ARecordingCutAnywhereInItsRecordsIsNeverRefused) {
    const std::string head = header({"speed", "torque", "state"});
    // The first times vary because their bytes follow the last name directly, where they could be
    // mistaken for more header.
    for (const double firstTime : {0.0, 0.1, 1.0e-8 * 12345.0, 0.3, 977.25}) {
        std::string bytes = head;
        double time = firstTime;
        for (std::size_t r = 0; r < 12; ++r) {
            bytes += record(time, {std::sin(time), std::nan(""), -1.0e300});
            // The steps grow by 37 units of 1e-8 with each record, so times increase without a
            // constant period; the parser must not take uneven spacing for damage.
            time += 1.0e-8 * static_cast<double>(1000 + 37 * r);
        }
        // Starts with the header whole and no record, and ends with the complete file, so both
        // ends are tried along with each byte between.
        for (std::size_t length = head.size(); length <= bytes.size(); ++length) {
            const UserRead read = readForUser(bytes.substr(0, length));
            ASSERT_NE(read.log, nullptr) << "first time " << firstTime << ", cut at " << length << ": " << read.refusal;
            // A record of three signals has 8 * 4 = 32 bytes, so a cut at a multiple of 32 falls
            // between records and leaves no trace to note.
            EXPECT_EQ(read.log->cutNote.empty(), (length - head.size()) % 32 == 0) << "cut at " << length;
        }
    }
}

TEST(StudioLogParser, DamagedHeadersGiveAClearErrorAndNoLog) {
    // Both counts overflow 64 bits when multiplied by 8, so a size worked out before the count is
    // checked would come out small. The other two cases have names that go on past the accepted
    // length without a zero byte.
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"count of all ones", std::string(64, '\xFF')},
        {"count near 2^63", u64(0x7FFFFFFFFFFFFFFFull) + "abc"},
        {"name without end", u64(1) + std::string(ostrel::oslog::MAX_NAME_LENGTH + 10, 'n')},
        {"second name without end", u64(2) + std::string("a\0", 2) + std::string(200000, '\x7F')},
    };
    for (const auto& [what, bytes] : damaged) {
        LogCapture capture;
        EXPECT_EQ(readLog(bytes), nullptr) << what;
        const Lines lines = logLines(capture);
        ASSERT_FALSE(lines.empty()) << what;
        // Only the prefix is compared, as the wording may differ between these kinds of damage.
        EXPECT_EQ(lines.back().rfind("[ERROR] ", 0), 0u) << what << ": " << lines.back();
    }
    // The longest accepted name reads back whole.
    const std::string longest(ostrel::oslog::MAX_NAME_LENGTH, 'L');
    auto log = readLog(header({longest}) + record(1, {2}));
    ASSERT_TRUE(log);
    EXPECT_EQ(log->signals[0].name, longest);
}

TEST(StudioLogParser, GarbageNeverCrashes) {
    // A fixed start value makes the noise the same in each run, so a failure can be repeated. It
    // must not be zero, because the shifts and XORs below would then give zeros for ever.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        // Lengths jump about between 0 and 699: round 1 gives 37, round 19 gives 703 % 700 = 3.
        const std::size_t length = (round * 37) % 700;
        if (round % 2 == 0) {
            bytes = u64(round % 70); // a plausible count, then noise
        }
        for (std::size_t i = 0; i < length; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            bytes.push_back(static_cast<char>(state & 0xFF));
        }
        LogCapture capture(ostrel::WARNING);
        auto log = readLog(bytes);
        if (log) {
            for (const LogSignal& signal : log->signals) {
                // Whatever the noise was taken for, a returned log has to keep times and values in
                // pairs.
                EXPECT_EQ(signal.times.size(), signal.values.size());
            }
        }
    }
}

TEST(StudioLogParser, LargeFileIsReadWholeAcrossBlocks) {
    // 24-byte records do not divide the read blocks, so records straddle block boundaries.
    const std::size_t samples = 400000;
    std::vector<char> bytes = ostrel::oslog::encodeHeader({"sine", "index"});
    bytes.reserve(bytes.size() + samples * 24);
    for (std::size_t i = 0; i < samples; ++i) {
        ostrel::oslog::appendRecord(bytes, static_cast<double>(i) * 1e-3,
                                    {std::sin(static_cast<double>(i)), static_cast<double>(i)});
    }
    LogCapture capture;
    auto log = readLog(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(log);
    ASSERT_EQ(log->signals[1].values.size(), samples);
    bool intact = true;
    for (std::size_t i = 0; i < samples && intact; ++i) {
        // The second signal holds its own index, so a lost or repeated record shows at once; the
        // loop ends at the first bad sample, which keeps a failure to one message.
        intact = log->signals[1].values[i] == static_cast<double>(i) &&
                 log->signals[0].values[i] == std::sin(static_cast<double>(i)) &&
                 log->signals[0].times[i] == static_cast<double>(i) * 1e-3 &&
                 log->signals[1].times[i] == log->signals[0].times[i];
        EXPECT_TRUE(intact) << "sample " << i;
    }
    // Allows for rounding, since the times are products with 1e-3, which a double cannot hold
    // exactly.
    EXPECT_DOUBLE_EQ(log->duration, static_cast<double>(samples - 1) * 1e-3);
    EXPECT_DOUBLE_EQ(log->samplePeriod, 1e-3);
    // The first counter leaves out the 8 bytes of the count, which are read before the line is
    // logged.
    EXPECT_EQ(logLines(capture), completeRead(static_cast<long long>(bytes.size()) - 8, 0));
    // No per-signal copy of the times: both signals view one time column.
    EXPECT_EQ(log->signals[0].times.data(), log->signals[1].times.data());
}

TEST(StudioLogParser, EachFieldOfARecordLandsInItsOwnColumn) {
    // Every number is unique to its record and field, so a value read from a neighbouring field, a neighbouring
    // record or the time is caught. The record counts cross the read blocks for every record size.
    struct Case {
        std::size_t signals;
        std::size_t records;
    };
    // The record sizes run from 16 bytes for one signal to 520 for 64, and the last case has
    // signals but no records.
    const Case cases[] = {{1, 40000}, {2, 3}, {15, 5000}, {16, 4099}, {64, 1500}, {7, 0}};
    // Signals stay below 100, so no two pairs share a value: record 2, signal 3 gives 204. Adding
    // 1 keeps zero out, so memory left unfilled cannot pass.
    const auto value = [](std::size_t record, std::size_t signal) {
        return static_cast<double>(record) * 100.0 + static_cast<double>(signal) + 1.0;
    };
    // Times are negative and values positive, so one can't be mistaken for the other.
    const auto time = [](std::size_t record) { return -0.25 - static_cast<double>(record); };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (std::size_t k = 0; k < c.signals; ++k) {
            names.push_back("s" + std::to_string(k));
        }
        std::string bytes = header(names);
        std::vector<double> values(c.signals);
        for (std::size_t r = 0; r < c.records; ++r) {
            for (std::size_t k = 0; k < c.signals; ++k) {
                values[k] = value(r, k);
            }
            bytes += record(time(r), values);
        }
        auto log = readLog(bytes);
        ASSERT_TRUE(log) << c.signals << " signals";
        ASSERT_EQ(log->signals.size(), c.signals);
        // Mismatches are counted and reported once for each case, since a shifted column would
        // otherwise fail for thousands of samples.
        std::size_t wrong = 0;
        for (std::size_t k = 0; k < c.signals; ++k) {
            const LogSignal& signal = log->signals[k];
            EXPECT_EQ(signal.name, names[k]);
            ASSERT_EQ(signal.values.size(), c.records) << "signal " << k;
            ASSERT_EQ(signal.times.size(), c.records) << "signal " << k;
            // Equal addresses show that the signals share one time column, which is possible here
            // because no record is cut.
            EXPECT_EQ(signal.times.data(), log->signals[0].times.data()) << "signal " << k << " has its own times";
            for (std::size_t r = 0; r < c.records; ++r) {
                wrong += signal.values[r] != value(r, k) || signal.times[r] != time(r);
            }
        }
        EXPECT_EQ(wrong, 0u) << c.signals << " signals x " << c.records << " records";
        // Times run downwards, so the duration is negative: for three records it is -2.25 -
        // (-0.25) = -2.
        const double duration = c.records < 2 ? 0.0 : time(c.records - 1) - time(0);
        EXPECT_EQ(log->duration, duration) << c.signals << " signals";
    }
}

TEST(StudioLogParser, EveryCutOfAFileKeepsTheWholeFieldsBeforeIt) {
    // The file cut after every one of its bytes: each signal keeps the records whole before the cut, plus the cut
    // record when the cut falls after its value; nothing is invented and nothing crashes.
    const std::vector<std::string> names = {"a", "bb", "c"};
    const std::size_t records = 4;
    const auto value = [](std::size_t record, std::size_t signal) {
        return static_cast<double>(10 * record + signal + 1);
    };
    const std::string head = header(names);
    std::string bytes = head;
    for (std::size_t r = 0; r < records; ++r) {
        bytes += record(0.5 * static_cast<double>(r), {value(r, 0), value(r, 1), value(r, 2)});
    }
    // Three values and the time, 8 bytes each, make 32.
    const std::size_t recordSize = 8 * (names.size() + 1);
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        LogCapture capture(ostrel::ERROR + 1);
        auto log = readLog(bytes.substr(0, length));
        // A cut within the header may or may not give a log; if it does, as when only the last
        // zero byte is missing, its signals must be empty.
        if (length < head.size()) {
            if (log) {
                for (const LogSignal& signal : log->signals) {
                    EXPECT_TRUE(signal.values.empty() && signal.times.empty()) << "cut at " << length;
                }
            }
            continue;
        }
        ASSERT_TRUE(log) << "cut at " << length;
        ASSERT_EQ(log->signals.size(), names.size());
        const std::size_t whole = (length - head.size()) / recordSize;
        const std::size_t rest = (length - head.size()) % recordSize;
        // The time takes the first 8 bytes of the rest. A cut 52 bytes after the header gives one
        // whole record and a rest of 20, so 20 / 8 - 1 = 1 value is complete and only signal 0
        // gets a second sample. Below 8 the subtraction would wrap round, as the type is unsigned,
        // hence the zero.
        const std::size_t cutValues = rest >= 8 ? rest / 8 - 1 : 0;
        for (std::size_t k = 0; k < names.size(); ++k) {
            const std::size_t samples = whole + (k < cutValues ? 1 : 0);
            std::vector<double> times;
            std::vector<double> values;
            for (std::size_t r = 0; r < samples; ++r) {
                times.push_back(0.5 * static_cast<double>(r));
                values.push_back(value(r, k));
            }
            EXPECT_EQ(log->signals[k].times, times) << "cut at " << length << ", signal " << k;
            EXPECT_EQ(log->signals[k].values, values) << "cut at " << length << ", signal " << k;
        }
    }
}

TEST(StudioLogParser, SignalsOutliveTheLogTheyCameFrom) {
    auto log = readLog(header({"a", "b"}) + record(1, {2, 3}) + record(4, {5, 6}));
    ASSERT_TRUE(log);
    // A copy of the signal, not a reference: its columns have to keep their memory alive after the
    // log is gone.
    const LogSignal kept = log->signals[1];
    log.reset();
    EXPECT_EQ(kept.name, "b");
    EXPECT_EQ(kept.times, (std::vector<double>{1, 4}));
    EXPECT_EQ(kept.values, (std::vector<double>{3, 6}));
}

TEST(StudioLogParser, UnreadableStreamsGiveNoLog) {
    ostrel_test::TempDir dir;
    StudioLogParser parser;
    {
        // Opening a file that does not exist leaves the stream in its failed state, so the very
        // first read fails.
        std::ifstream missing(dir / "absent.oslog", std::ios::binary);
        LogCapture capture;
        EXPECT_EQ(parser.read(missing, 0).take(), nullptr);
        EXPECT_EQ(logLines(capture), Lines{"[ERROR] Failed to read the number of signals."});
    }
    {
        // Whether a directory can be opened as a stream depends on the platform, so only the
        // missing log is checked here and not the lines.
        std::ifstream folder(dir.path(), std::ios::binary);
        LogCapture capture;
        EXPECT_EQ(parser.read(folder, 0).take(), nullptr);
    }
    {
        ostrel_test::writeFile(dir / "ok.oslog", header({"a"}) + record(1, {2}));
        std::ifstream throwing(dir / "ok.oslog", std::ios::binary);
        // From now on the stream throws when it reaches its end or fails. The parser reads up to
        // the end of file in normal use, so it must keep these exceptions from its caller and
        // still return the log.
        throwing.exceptions(std::ios::failbit | std::ios::badbit | std::ios::eofbit);
        LogCapture capture;
        std::unique_ptr<Resource> resource;
        EXPECT_NO_THROW(resource = parser.read(throwing, 0).take());
        ASSERT_TRUE(dynamic_cast<Log*>(resource.get()));
    }
}

TEST(StudioLogParser, FileTooLargeForThisMachineIsRefusedUpFront) {
    ostrel_test::TempDir dir;
    const std::filesystem::path file = dir / "huge.oslog";
    ostrel_test::writeFile(file, header({"a"}) + record(0, {1}));
    std::error_code error;
    // One tebibyte, far more than the memory of common machines, while the real content stays at a
    // few bytes.
    std::filesystem::resize_file(file, std::uintmax_t{1} << 40, error); // sparse: takes no disk space
    if (error) {
        GTEST_SKIP() << "no sparse files here: " << error.message();
    }
    std::ifstream stream(file, std::ios::binary);
    LogCapture capture;
    DocumentRead answer = StudioLogParser().read(stream, 0);
    // No fault of the file's: the read failed, it did not find the file damaged.
    EXPECT_TRUE(answer.failed());
    // The text goes on with figures that depend on the machine, so only its beginning is compared.
    EXPECT_EQ(answer.reason().rfind("it is too large to open: it needs ", 0), 0u) << answer.reason();
    EXPECT_EQ(answer.take(), nullptr);
    const Lines lines = logLines(capture);
    // Exactly two lines: the refusal is the last, and no line about reading records or completing
    // follows.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("[ERROR] The log file is too large to open: it needs ", 0), 0u) << lines[1];
}

namespace {

// Serves a log of `total` bytes without a file: the header, then one record again and again. Its values are not
// zero, so the kernel cannot take any page of the log's memory back as a page of zeros while the test measures it.
class RepeatedRecords : public std::streambuf {
public:
    // Fills pattern_ with as many whole records as fit in 64 KiB; 24-byte records give 2,730 of
    // them, or 65,520 bytes. The record must not be empty, or the loop would not end, nor longer
    // than 64 KiB, or the pattern would stay empty and the remainder in xsgetn would divide by
    // zero.
    RepeatedRecords(std::string header, const std::string& record, std::int64_t total)
        : header_(std::move(header)), total_(total) {
        while (pattern_.size() + record.size() <= 64 * 1024) {
            pattern_ += record;
        }
    }

protected:
    std::streamsize xsgetn(char* into, std::streamsize count) override {
        std::streamsize copied = 0;
        // Each pass copies up to the nearest of three ends: that of the header or pattern, of the
        // request, or of the log. A request for 100 bytes at the start of a 12-byte header takes
        // 12 from the header and then 88 from the pattern.
        while (copied < count && at_ < total_) {
            const std::string& source = at_ < headerSize() ? header_ : pattern_;
            // Past the header, the remainder maps the position into the pattern, which repeats
            // without a seam because it holds whole records.
            const std::int64_t offset = at_ < headerSize() ? at_ : (at_ - headerSize()) % patternSize();
            const std::int64_t take = std::min({static_cast<std::int64_t>(source.size()) - offset,
                                                static_cast<std::int64_t>(count - copied), total_ - at_});
            std::memcpy(into + copied, source.data() + offset, static_cast<std::size_t>(take));
            copied += take;
            at_ += take;
        }
        return copied;
    }
    // No get area is set up, so single-character reads arrive here. A peek must not consume, so
    // the position is put back after one byte is fetched.
    int_type underflow() override {
        if (at_ >= total_) {
            return traits_type::eof();
        }
        char c = 0;
        const std::int64_t at = at_;
        xsgetn(&c, 1);
        at_ = at;
        return traits_type::to_int_type(c);
    }
    // The inherited version would advance a get pointer that this class does not have, so the
    // position moves here, except at the end.
    int_type uflow() override {
        const int_type c = underflow();
        at_ += traits_type::eq_int_type(c, traits_type::eof()) ? 0 : 1;
        return c;
    }
    // Turns an offset from the start, the current position or the end into an absolute one, and
    // leaves the range check to seekpos. This is also how a stream asks for its position, with an
    // offset of 0 from the current one.
    pos_type seekoff(off_type offset, std::ios::seekdir way, std::ios::openmode which) override {
        const std::int64_t from = way == std::ios::beg ? 0 : way == std::ios::cur ? at_ : total_;
        return seekpos(pos_type(from + offset), which);
    }
    pos_type seekpos(pos_type to, std::ios::openmode) override {
        // The end itself is a valid position; anything outside gives -1, the standard sign of a
        // failed seek, and leaves the position as it was.
        if (to < 0 || static_cast<std::int64_t>(to) > total_) {
            return pos_type(off_type(-1));
        }
        at_ = static_cast<std::int64_t>(to);
        return to;
    }

private:
    // Signed, so that it can be compared and subtracted with at_ and total_ without mixing signs.
    std::int64_t headerSize() const { return static_cast<std::int64_t>(header_.size()); }
    std::int64_t patternSize() const { return static_cast<std::int64_t>(pattern_.size()); }

    std::string header_;
    std::string pattern_;
    // Counts the header too, and need not fall on a record's end.
    std::int64_t total_;
    std::int64_t at_ = 0;
};

// Passes a file's bytes through unchanged and notes, at each read the reader makes of it, how far the read has got
// and how much of the log's memory is then filled: the log's columns are one block the reader maps once it knows the
// file's size, the one new mapping of at least `blockBytes` that overlaps none the process had before.
class WatchedRead : public std::streambuf {
public:
    // Takes the list of mappings now, so the object has to be built before the reader maps its
    // block; a block that already existed would count as old and not be found.
    WatchedRead(std::streambuf& file, std::size_t blockBytes)
        : file_(file), blockBytes_(blockBytes), before_(ostrel_test::memoryMappings()) {}

    // Bytes handed out before a read, and bytes of the block resident at that moment.
    struct Sample {
        std::int64_t consumed;
        std::int64_t filled;
    };
    std::vector<Sample> samples;
    // Empty until a read finds the block, and then fixed for the rest of the run.
    std::optional<ostrel_test::MemoryMapping> block;

    std::int64_t filled() const {
        // Counts pages actually in memory, not the size mapped, as a mapping takes no memory until
        // it is touched. Before the block is found it is 0.
        return block ? ostrel_test::residentBytes(reinterpret_cast<const void*>(block->begin), block->size()) : 0;
    }

protected:
    std::streamsize xsgetn(char* into, std::streamsize count) override {
        if (!block) {
            findBlock();
        }
        // Sampled before the bytes are passed on, so filled memory is compared with what the
        // reader had received up to then.
        samples.push_back({consumed_, filled()});
        const std::streamsize got = file_.sgetn(into, count);
        consumed_ += got;
        return got;
    }
    // A peek goes to the file and is not counted as consumed.
    int_type underflow() override { return file_.sgetc(); }
    int_type uflow() override {
        const int_type c = file_.sbumpc();
        consumed_ += traits_type::eq_int_type(c, traits_type::eof()) ? 0 : 1;
        return c;
    }
    pos_type seekoff(off_type offset, std::ios::seekdir way, std::ios::openmode which) override {
        const pos_type at = file_.pubseekoff(offset, way, which);
        // Follows the position the file reports, so a seek to the end to learn the size and back
        // again leaves the count right.
        consumed_ = static_cast<std::int64_t>(at);
        return at;
    }
    pos_type seekpos(pos_type at, std::ios::openmode which) override {
        const pos_type to = file_.pubseekpos(at, which);
        consumed_ = static_cast<std::int64_t>(to);
        return to;
    }

private:
    // A mapping that grew or was split (an allocator's reserve, say) overlaps one it was before; a new block does not.
    void findBlock() {
        for (const ostrel_test::MemoryMapping& mapping : ostrel_test::memoryMappings()) {
            const bool overlapsAnOldOne = std::any_of(before_.begin(), before_.end(), [&](const auto& old) {
                // Ranges run from begin up to but not including end, so two overlap when each
                // begins before the other ends; ranges that only touch do not count.
                return old.begin < mapping.end && mapping.begin < old.end;
            });
            if (mapping.size() >= blockBytes_ && !overlapsAnOldOne) {
                block = mapping;
                return;
            }
        }
    }

    // Not owned: the watched buffer must outlive this object.
    std::streambuf& file_;
    std::size_t blockBytes_;
    std::vector<ostrel_test::MemoryMapping> before_;
    std::int64_t consumed_ = 0;
};

} // namespace

// Filling the whole memory of a large log before reading it kept the other threads (the window among them) from
// mapping memory meanwhile, and the read's progress stood at 0 all the while: the memory is filled as the read goes.
TEST(StudioLogParser, ALargeLogsMemoryIsFilledAsTheReadGoesNotAllAhead) {
    constexpr std::int64_t FILE_BYTES = 384ll << 20;
    RepeatedRecords source(header({"a", "b"}), record(0.5, {1.5, -2.5}), FILE_BYTES);
    std::ifstream stream;
    WatchedRead watched(source, FILE_BYTES / 2);
    // An ifstream hides the setter with its own rdbuf(), which takes no argument, so the cast
    // reaches the one in std::ios. The stream has no file open; its reads go to the watched
    // buffer.
    static_cast<std::ios&>(stream).rdbuf(&watched);
    std::unique_ptr<Resource> resource = StudioLogParser().read(stream, 0).take();

    auto* log = dynamic_cast<Log*>(resource.get());
    ASSERT_NE(log, nullptr);
    // The 12-byte header makes the data end half-way through a record: (402,653,184 - 12) / 24 is
    // 16,777,215.5. The division drops the half, which holds a time and only part of the first
    // value.
    const auto records =
        static_cast<std::size_t>((FILE_BYTES - static_cast<std::int64_t>(header({"a", "b"}).size())) / 24);
    ASSERT_EQ(log->signals[1].values.size(), records);
    EXPECT_EQ(log->signals[1].values[records - 1], -2.5);
    EXPECT_EQ(log->signals[0].times[records / 2], 0.5);
    // The block watched is the log's: every column lies in it.
    ASSERT_TRUE(watched.block.has_value());
    for (const LogColumn* column : {&log->signals[0].times, &log->signals[0].values, &log->signals[1].values}) {
        const auto first = reinterpret_cast<std::uintptr_t>(column->data());
        EXPECT_GE(first, watched.block->begin);
        EXPECT_LE(first + column->size() * column->stride(), watched.block->end);
    }
    // The log's memory is about the file's size; a few tens of megabytes may be filled ahead of the read.
    const std::int64_t whole = watched.filled();
    // Shows that the measurement works: if resident memory were not counted, the comparison of
    // filled with consumed below would pass without meaning.
    EXPECT_GT(whole, FILE_BYTES * 9 / 10) << (whole >> 20) << " MB";
    // With a handful of huge reads there would be too few samples to see the memory grow.
    ASSERT_GT(watched.samples.size(), 100u);
    std::int64_t furthestAhead = 0;
    for (const WatchedRead::Sample& sample : watched.samples) {
        // The largest lead of filled memory over bytes delivered; it starts at 0, so moments when
        // the read is ahead do not count.
        furthestAhead = std::max(furthestAhead, sample.filled - sample.consumed);
    }
    // The limit is a quarter of the 384 MiB file. Memory filled in advance would show nearly the
    // whole size at an early sample and exceed it.
    EXPECT_LT(furthestAhead, 96ll << 20) << "of " << (whole >> 20) << " MB in all";
}
