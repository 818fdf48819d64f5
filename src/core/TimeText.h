#pragma once

#include <string>

#include "core/FileTimePoint.h"

// Times as the user reads them, in the local time zone.
namespace ostrel::time_text {

// The date as dd/mm/YYYY.
std::string date(FileTimePoint time);
// The time of day as HH:MM:SS.
std::string time(FileTimePoint time);

} // namespace ostrel::time_text
