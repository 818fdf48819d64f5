#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "core/Logger.h"

namespace {

// Captures what the global logger prints, at a given threshold, and restores it afterwards.
class LoggerCapture {
public:
    explicit LoggerCapture(int threshold) : saved_(ostrel::log.threshold()) {
        ostrel::log.setThreshold(threshold);
        ostrel::log.setOutput(&out_);
    }
    ~LoggerCapture() {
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
    const std::vector<std::pair<int, std::string>> table = {
        {0, "DEBUG"}, {1, "PEEK"}, {2, "INFO"}, {3, "WARNING"}, {4, "ERROR"}, {5, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& [level, name] : table) {
        EXPECT_EQ(ostrel::logLevelName(level), name) << level;
    }
    LoggerCapture capture(ostrel::PEEK);
    ostrel::log << static_cast<ostrel::LogLevel>(7) << "x" << std::endl;
    EXPECT_NE(capture.text().find("[UNKNOWN] x"), std::string::npos);
}

TEST(Logger, TwoLevelTokensInOneLinePrintTwoPrefixes) {
    LoggerCapture capture(ostrel::PEEK);
    ostrel::log << ostrel::INFO << "a " << ostrel::WARNING << "b" << std::endl;
    const std::string text = capture.text();
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\[INFO\] a \d{2}:\d{2}:\d{2} \[WARNING\] b\n$)"))) << text;
}

TEST(Logger, ItemsWithoutTokenFollowTheLastLevel) {
    LoggerCapture capture(ostrel::PEEK);
    ostrel::log << ostrel::DEBUG << "x" << std::endl;
    ostrel::log << "still debug" << std::endl;
    EXPECT_EQ(capture.text(), "");
}

TEST(Logger, LinesOfSeveralThreadsNeverInterleave) {
    LoggerCapture capture(ostrel::PEEK);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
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
    EXPECT_EQ(count, 8 * 500);
}
