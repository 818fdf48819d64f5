#pragma once

#include <cstdint>
#include <optional>
#include <string>

// How much more memory this process may take now before something ends it or refuses it: the least of what the
// machine has free (available memory and free swap), what its memory control groups allow beyond what they hold
// (cgroup v1 and v2, every level up to the root; the files' pages they hold counted as room, for the kernel takes them
// back before it counts a group out of memory), and what its address-space and data limits leave.
//
// Memory mapped without being touched costs nothing until it is touched; a control group over its limit then has the
// process killed, not refused. So a large piece of memory that must be filled (a copy of a log, a log read into
// columns) is asked for only where it fits in this headroom.
struct MemoryHeadroom {
    std::optional<std::uint64_t> machine;      // available memory and free swap
    std::optional<std::uint64_t> controlGroup; // the tightest control group's limit less its use beyond page cache
    std::optional<std::uint64_t> addressSpace; // the address-space limit less the address space in use
    std::optional<std::uint64_t> data;         // the data limit less the data in use

    // The least of those known; none when none is.
    std::optional<std::uint64_t> least() const;
    // What limits the headroom, for the user: "the memory free on this machine", "the memory limit of its control
    // group", "its address-space limit" or "its data limit".
    std::string limitedBy() const;

    // The headroom now. `root` is put before every path read (/proc, /sys), for tests; the limits of the process
    // itself (getrlimit) are read only when it is empty.
    static MemoryHeadroom now(const std::string& root = std::string());
};

// A number of bytes as the user reads it: "512 KB", "37 MB", "9.1 GB".
std::string memoryText(std::uint64_t bytes);
