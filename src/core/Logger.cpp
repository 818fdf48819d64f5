#include "core/Logger.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <mutex>
#include <unistd.h>

#include "core/WriteAll.h"

namespace ostrel {

Logger log;

namespace {

std::mutex outputMutex;
std::ostream* output = nullptr; // guarded by outputMutex; nullptr means standard output

thread_local int currentLevel = DEBUG;

std::string timeOfDay() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    const std::size_t n = std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return std::string(text, n);
}

// One write(2) for the whole entry, so that not even another process sharing the terminal or pipe (the build
// service, the studio's own standard error) can cut into it; a write the kernel takes in part goes on with the rest.
void writeToStandardOutput(const std::string& text) {
    std::cout.flush();             // whatever else went to std::cout comes first
    writeAll(STDOUT_FILENO, text); // writing never fails visibly
}

} // namespace

std::string_view logLevelName(int level) {
    switch (level) {
    case DEBUG:
        return "DEBUG";
    case PEEK:
        return "PEEK";
    case INFO:
        return "INFO";
    case WARNING:
        return "WARNING";
    case ERROR:
        return "ERROR";
    default:
        return "UNKNOWN";
    }
}

bool Logger::enabled() const {
    return currentLevel >= threshold();
}

std::ostringstream& Logger::lineBuffer() {
    thread_local std::ostringstream buffer;
    return buffer;
}

Logger& Logger::operator<<(LogLevel level) {
    // An entry left without its line end is ended here, so that this one never lands inside it.
    std::ostringstream& line = lineBuffer();
    if (line.tellp() > 0) {
        line << '\n';
        emitIfLineEnded(false);
    }
    currentLevel = static_cast<int>(level);
    if (enabled()) {
        line << timeOfDay() << " [" << logLevelName(currentLevel) << "] ";
    }
    return *this;
}

Logger& Logger::operator<<(Manipulator manipulator) {
    if (enabled()) {
        lineBuffer() << manipulator;
        const bool flush = manipulator == static_cast<Manipulator>(std::endl<char, std::char_traits<char>>) ||
                           manipulator == static_cast<Manipulator>(std::flush<char, std::char_traits<char>>);
        emitIfLineEnded(flush);
    }
    return *this;
}

void Logger::emitIfLineEnded(bool flush) {
    std::ostringstream& line = lineBuffer();
    // Only whole lines leave the buffer, unless the caller asks for a flush.
    const std::string text = line.str();
    if (text.empty() || (!flush && text.back() != '\n')) {
        return;
    }
    {
        std::lock_guard lock(outputMutex);
        if (output != nullptr) {
            output->write(text.data(), static_cast<std::streamsize>(text.size()));
            output->flush();
        } else {
            writeToStandardOutput(text);
        }
    }
    line.str(std::string());
    line.clear();
}

void Logger::setOutput(std::ostream* out) {
    std::lock_guard lock(outputMutex);
    output = out;
}

} // namespace ostrel
