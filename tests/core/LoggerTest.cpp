/*
 * Exercises the one global logger: how an entry starts, ends and is filtered by level, and whether
 * entries stay whole when threads compete. Most tests divert its output into a string through a
 * scoped capture and match the text against patterns. The last test redirects the process's
 * standard output to a temporary file instead, so that writes bypassing the logger take part too.
 * Threshold and output are shared global state, so each test that changes them puts them back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/TempDir.h"

#include "core/Logger.h"

namespace {

// Captures what the global logger prints, at a given threshold, and restores it afterwards.
class LoggerCapture {
public:
    // The old threshold is read in the initializer list, before the body overwrites it.
    explicit LoggerCapture(int threshold) : saved_(ostrel::log.threshold()) {
        ostrel::log.setThreshold(threshold);
        ostrel::log.setOutput(&out_);
    }
    ~LoggerCapture() {
        // The logger must let go of out_ here, because the member is destroyed right after this
        // body and the global logger outlives it.
        ostrel::log.setOutput(nullptr);
        ostrel::log.setThreshold(saved_);
    }
    std::string text() const { return out_.str(); }

private:
    int saved_;
    std::ostringstream out_;
};

} // namespace

TEST(Logger, LineFormatIsTimeLevelAndItems) {
    LoggerCapture capture(ostrel::PEEK);
    ostrel::log << ostrel::INFO << "value " << 42 << ' ' << 1.5 << std::endl;
    EXPECT_TRUE(std::regex_match(capture.text(), std::regex(R"(\d{2}:\d{2}:\d{2} \[INFO\] value 42 1\.5\n)")))
        << capture.text();
}

TEST(Logger, LevelsBelowThresholdPrintNothingNotEvenTheLineBreak) {
    LoggerCapture capture(ostrel::PEEK);
    ostrel::log << ostrel::DEBUG << "hidden" << std::endl;
    EXPECT_EQ(capture.text(), "");
    ostrel::log << ostrel::PEEK << "shown" << std::endl;
    EXPECT_NE(capture.text().find("[PEEK] shown\n"), std::string::npos);
}

TEST(Logger, LevelNames) {
    // Values on both sides of the known range, 5 and -1, must map to UNKNOWN.
    const std::vector<std::pair<int, std::string>> table = {
        {0, "DEBUG"}, {1, "PEEK"}, {2, "INFO"}, {3, "WARNING"}, {4, "ERROR"}, {5, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& [level, name] : table) {
        EXPECT_EQ(ostrel::logLevelName(level), name) << level;
    }
    LoggerCapture capture(ostrel::PEEK);
    ostrel::log << static_cast<ostrel::LogLevel>(7) << "x" << std::endl;
    EXPECT_NE(capture.text().find("[UNKNOWN] x"), std::string::npos);
}

// A level token while an entry is still open ends that entry: the second one never lands inside the first.
TEST(Logger, ALevelTokenInsideAnOpenEntryEndsItFirst) {
    LoggerCapture capture(ostrel::PEEK);
    // The WARNING token closes the open INFO entry, so the expected text has "a " with its
    // trailing space, then a line break, then a separate WARNING line.
    ostrel::log << ostrel::INFO << "a " << ostrel::WARNING << "b" << std::endl;
    ostrel::log << ostrel::INFO << "projects/";
    ostrel::log << ostrel::INFO << "demo/" << std::endl;
    ostrel::log << ostrel::INFO << "open";
    ostrel::log << ostrel::DEBUG << "hidden" << std::endl; // below the threshold, it still ends the open entry
    const std::string text = capture.text();
    const std::regex lines(R"(\d{2}:\d{2}:\d{2} \[INFO\] a \n)"
                           R"(\d{2}:\d{2}:\d{2} \[WARNING\] b\n)"
                           R"(\d{2}:\d{2}:\d{2} \[INFO\] projects/\n)"
                           R"(\d{2}:\d{2}:\d{2} \[INFO\] demo/\n)"
                           R"(\d{2}:\d{2}:\d{2} \[INFO\] open\n)");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;
}

TEST(Logger, ItemsWithoutTokenFollowTheLastLevel) {
    LoggerCapture capture(ostrel::PEEK);
    // This hidden entry leaves DEBUG as the current level, so the next line, which has no token,
    // is dropped as well.
    ostrel::log << ostrel::DEBUG << "x" << std::endl;
    ostrel::log << "still debug" << std::endl;
    EXPECT_EQ(capture.text(), "");
}

TEST(Logger, LinesOfSeveralThreadsNeverInterleave) {
    LoggerCapture capture(ostrel::PEEK);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) {
                ostrel::log << ostrel::INFO << "thread " << t << " line " << i << " end" << std::endl;
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    std::istringstream lines(capture.text());
    std::string line;
    int count = 0;
    const std::regex whole(R"(\d{2}:\d{2}:\d{2} \[INFO\] thread \d line \d+ end)");
    while (std::getline(lines, line)) {
        ++count;
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
    }
    // The pattern check alone would miss lost lines; the count of 4000 catches them.
    EXPECT_EQ(count, 8 * 500);
}

// Threads that build their entries item by item, some long, some started inside another's open entry, while
// something else writes whole lines straight to the same file: every entry lands whole, in one piece.
TEST(Logger, EntriesReachStandardOutputWholeWhateverElseWritesThere) {
    ostrel_test::TempDir dir;
    const std::string path = (dir / "out.txt").string();
    // Append mode puts each write at the current end of the file, so writers do not overwrite one
    // another.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    ASSERT_GE(file, 0);
    // Text already buffered must go to the real standard output before the descriptor is
    // redirected, or it would end up in the file and be counted as an entry.
    std::fflush(stdout);
    std::cout.flush();
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_GE(::dup2(file, STDOUT_FILENO), 0);
    // The threshold is saved by hand, since the capture class would divert entries away from the
    // descriptor under test.
    const int savedThreshold = ostrel::log.threshold();
    ostrel::log.setThreshold(ostrel::PEEK);

    constexpr int kThreads = 4;
    constexpr int kEntries = 200;
    const std::string longPart(9000, 'x'); // longer than any stream buffer in between
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &longPart] {
            for (int i = 0; i < kEntries; ++i) {
                ostrel::log << ostrel::INFO << "thread " << t << " entry " << i;
                for (int piece = 0; piece < 5; ++piece) {
                    ostrel::log << " p" << piece;
                }
                // Every third entry is long: i = 0, 3, ... 198 gives 67 per thread, mixed with
                // short ones.
                if (i % 3 == 0) {
                    ostrel::log << " " << longPart;
                }
                ostrel::log << " end" << std::endl;
            }
        });
    }
    threads.emplace_back([] {
        const std::string raw = "raw line\n";
        for (int i = 0; i < 2000; ++i) {
            // Writing to the descriptor directly skips the logger and the stream buffers, so no
            // lock inside the logger can hold these lines back.
            if (::write(STDOUT_FILENO, raw.data(), raw.size()) < 0) {
                return;
            }
        }
    });
    for (auto& th : threads) {
        th.join();
    }
    ostrel::log.setThreshold(savedThreshold);
    // Flush while the descriptor still points at the file; anything left in the buffer would
    // otherwise appear on the restored output and be missing from the counts.
    std::cout.flush();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(file);

    std::ifstream in(path);
    std::string line;
    int entries = 0;
    int raws = 0;
    // The optional group accepts both the short and the long form, but a long part must have all
    // 9000 characters unbroken.
    const std::regex whole(R"(\d{2}:\d{2}:\d{2} \[INFO\] thread \d entry \d+ p0 p1 p2 p3 p4( x{9000})? end)");
    while (std::getline(in, line)) {
        if (line == "raw line") {
            ++raws;
            continue;
        }
        ++entries;
        // Only the first 200 characters are printed on failure, as a line can exceed 9000.
        ASSERT_TRUE(std::regex_match(line, whole)) << line.substr(0, 200);
    }
    EXPECT_EQ(entries, kThreads * kEntries);
    EXPECT_EQ(raws, 2000);
}
