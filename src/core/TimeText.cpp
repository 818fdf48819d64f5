/*
 * Turns a file time into local date or clock text: both public functions pass a strftime pattern
 * to one helper, which cuts the time to whole seconds, converts it with localtime_r and formats
 * it.
 */
#include "core/TimeText.h"

#include <chrono>
#include <ctime>

namespace ostrel::time_text {
namespace {

std::string formatLocal(FileTimePoint time, const char* pattern) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch());
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    // Fails when the year does not fit; the text is then empty.
    if (::localtime_r(&whole, &local) == nullptr) {
        return {};
    }
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, pattern, &local);
    return std::string(text, length);
}

} // namespace

std::string date(FileTimePoint time) {
    return formatLocal(time, "%d/%m/%Y");
}

std::string time(FileTimePoint time) {
    return formatLocal(time, "%H:%M:%S");
}

} // namespace ostrel::time_text
