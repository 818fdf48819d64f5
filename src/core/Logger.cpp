#include "core/Logger.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <mutex>

namespace ostrel {

Logger log;

namespace {

std::mutex outputMutex;
std::ostream* output = nullptr; // guarded by outputMutex; nullptr means std::cout

thread_local int currentLevel = DEBUG;

std::string timeOfDay() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    const std::size_t n = std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return std::string(text, n);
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
    currentLevel = static_cast<int>(level);
    if (enabled()) {
        lineBuffer() << timeOfDay() << " [" << logLevelName(currentLevel) << "] ";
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
        std::ostream& out = output ? *output : std::cout;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (flush) {
            out.flush();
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
