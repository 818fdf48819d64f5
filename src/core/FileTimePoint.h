#pragma once

#include <chrono>

// A time on the system clock, to the nanosecond: what the file layer gives as a file's modification time.
using FileTimePoint = std::chrono::sys_time<std::chrono::nanoseconds>;
