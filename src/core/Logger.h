#pragma once

#include <atomic>
#include <ostream>
#include <sstream>
#include <string_view>

namespace ostrel {

enum LogLevel : int { DEBUG = 0, PEEK = 1, INFO = 2, WARNING = 3, ERROR = 4 };

// The name a line prints for its level; "UNKNOWN" for a value outside the table.
std::string_view logLevelName(int level);

// The one console log. Used as a stream: a level token starts an entry, items follow, std::endl ends it.
//
// Every thread logs. Each thread keeps its own current level and assembles its entry in its own buffer; the whole
// entry reaches standard output in one write when it ends, so entries of different threads never interleave. A
// level token that comes while the thread's entry is still open ends that entry first (with a line break): one
// entry never carries another's prefix inside it.
class Logger {
public:
    using Manipulator = std::ostream& (*)(std::ostream&);

    Logger& operator<<(LogLevel level);

    template <typename T> Logger& operator<<(const T& item) {
        if (enabled()) {
            lineBuffer() << item;
        }
        return *this;
    }

    Logger& operator<<(Manipulator manipulator);

    void setThreshold(int threshold) { threshold_.store(threshold, std::memory_order_relaxed); }
    int threshold() const { return threshold_.load(std::memory_order_relaxed); }

    // Where finished lines go; standard output unless a test redirects it. Passing nullptr restores stdout.
    void setOutput(std::ostream* out);

private:
    bool enabled() const;
    static std::ostringstream& lineBuffer();
    void emitIfLineEnded(bool flush);

    std::atomic<int> threshold_{0};
};

extern Logger log;

} // namespace ostrel
