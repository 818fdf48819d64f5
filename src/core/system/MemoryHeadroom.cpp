#include "core/system/MemoryHeadroom.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <vector>

#include <sys/resource.h>

#include "core/files/ReadableFile.h"

namespace {

// Larger than any memory there is: what a control group without a limit reports (cgroup v1 gives 2^63 less a page).
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 62;

std::optional<std::uint64_t> lower(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    return std::min(*a, *b);
}

std::uint64_t less(std::uint64_t limit, std::uint64_t used) {
    return limit > used ? limit - used : 0;
}

// The number a text starts with, in decimal digits whatever the locale.
std::optional<std::uint64_t> leadingNumber(std::string_view text) {
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    return number;
}

// The system's own small files (a mount table on a crowded host is the largest) are read whole, through the reader
// that opens only regular files and never waits; an empty text stands for one that cannot be read.
constexpr std::size_t kMostSystemFileBytes = std::size_t{16} << 20;

std::istringstream systemFile(const std::string& path) {
    ReadableFile file(path);
    std::string text;
    if (!file.isOpen() || !file.readAll(text, kMostSystemFileBytes)) {
        text.clear();
    }
    return std::istringstream(text);
}

// The first line of a small file, none when it cannot be read.
std::optional<std::string> firstLine(const std::string& path) {
    std::istringstream in = systemFile(path);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    return line;
}

std::optional<std::uint64_t> numberIn(const std::string& path) {
    const std::optional<std::string> line = firstLine(path);
    if (!line) {
        return std::nullopt;
    }
    if (*line == "max") {
        return kNoLimit;
    }
    return leadingNumber(*line);
}

// A field of /proc's key-value files ("MemAvailable:   22551824 kB"), in bytes.
std::optional<std::uint64_t> kilobytesOf(const std::string& path, std::string_view key) {
    std::istringstream in = systemFile(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == ':') {
            const std::size_t digits = line.find_first_not_of(" \t", key.size() + 1);
            if (const std::optional<std::uint64_t> kilobytes =
                    digits == std::string::npos ? std::nullopt : leadingNumber(std::string_view(line).substr(digits))) {
                return *kilobytes * 1024;
            }
        }
    }
    return std::nullopt;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string field; in >> field;) {
        out.push_back(field);
    }
    return out;
}

// A field of a control group's memory.stat ("inactive_file 1234"), in bytes.
std::optional<std::uint64_t> statField(const std::string& path, std::string_view key) {
    std::istringstream in = systemFile(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == ' ') {
            return leadingNumber(std::string_view(line).substr(key.size() + 1));
        }
    }
    return std::nullopt;
}

// The page cache a group holds, which the kernel takes back before it counts the group out of memory: the files'
// pages, active and inactive (cgroup v2's names, or v1's, counted over the group and those below it).
std::uint64_t reclaimableCache(const std::string& folder, bool version2) {
    const std::string stat = folder + "/memory.stat";
    return version2
               ? statField(stat, "inactive_file").value_or(0) + statField(stat, "active_file").value_or(0)
               : statField(stat, "total_inactive_file").value_or(0) + statField(stat, "total_active_file").value_or(0);
}

// A control-group file system mounted: where, and which group its root is.
struct GroupMount {
    std::string point;
    std::string root;
};

// The mount of the version-2 hierarchy, or of the version-1 one with the memory controller.
std::optional<GroupMount> groupMount(const std::string& root, bool version2) {
    std::istringstream in = systemFile(root + "/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields(line);
        const auto dash = std::find(f.begin(), f.end(), "-");
        if (f.size() < 5 || dash == f.end() || f.end() - dash < 4) {
            continue;
        }
        const std::string& type = dash[1];
        const std::string& options = dash[3];
        const bool memory = ("," + options + ",").find(",memory,") != std::string::npos;
        if ((version2 && type == "cgroup2") || (!version2 && type == "cgroup" && memory)) {
            return GroupMount{f[4], f[3]};
        }
    }
    return std::nullopt;
}

// The process's group in the version-2 hierarchy ("0::/path") or the version-1 memory one ("4:memory:/path").
std::optional<std::string> groupPath(const std::string& root, bool version2) {
    std::istringstream in = systemFile(root + "/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        if (version2 ? (line.compare(0, first, "0") == 0 && controllers.empty())
                     : ("," + controllers + ",").find(",memory,") != std::string::npos) {
            return line.substr(second + 1);
        }
    }
    return std::nullopt;
}

// The least that the group and every group above it allow beyond what each holds, its page cache not counted as held.
std::optional<std::uint64_t> groupHeadroom(const std::string& root, bool version2) {
    const std::optional<GroupMount> mount = groupMount(root, version2);
    const std::optional<std::string> path = groupPath(root, version2);
    if (!mount || !path) {
        return std::nullopt;
    }
    // The group as seen from the mount: a mount of a group below the root shows that group as its root.
    std::string relative = *path;
    if (mount->root != "/" && relative.compare(0, mount->root.size(), mount->root) == 0) {
        relative = relative.substr(mount->root.size());
    }
    const char* limitFile = version2 ? "/memory.max" : "/memory.limit_in_bytes";
    const char* usageFile = version2 ? "/memory.current" : "/memory.usage_in_bytes";
    std::optional<std::uint64_t> least;
    // From the group up to the mount's root; a level that cannot be read (another namespace's) is passed over.
    for (;;) {
        const std::string folder = root + mount->point + (relative == "/" ? std::string() : relative);
        const std::optional<std::uint64_t> limit = numberIn(folder + limitFile);
        const std::optional<std::uint64_t> used = numberIn(folder + usageFile);
        if (limit && used && *limit < kNoLimit) {
            least = lower(least, less(*limit, less(*used, reclaimableCache(folder, version2))));
        }
        if (relative.empty() || relative == "/") {
            break;
        }
        const std::size_t slash = relative.find_last_of('/');
        relative = slash == 0 || slash == std::string::npos ? std::string("/") : relative.substr(0, slash);
    }
    return least;
}

std::optional<std::uint64_t> processLimit(int resource) {
    struct rlimit limit {};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

} // namespace

std::optional<std::uint64_t> MemoryHeadroom::least() const {
    return lower(lower(machine, controlGroup), lower(addressSpace, data));
}

std::string MemoryHeadroom::limitedBy() const {
    const std::optional<std::uint64_t> bound = least();
    if (!bound) {
        return "nothing known";
    }
    if (controlGroup == bound) {
        return "the memory limit of its control group";
    }
    if (addressSpace == bound) {
        return "its address-space limit";
    }
    if (data == bound) {
        return "its data limit";
    }
    return "the memory free on this machine";
}

MemoryHeadroom MemoryHeadroom::now(const std::string& root) {
    MemoryHeadroom headroom;
    const std::string meminfo = root + "/proc/meminfo";
    if (const std::optional<std::uint64_t> available = kilobytesOf(meminfo, "MemAvailable")) {
        headroom.machine = *available + kilobytesOf(meminfo, "SwapFree").value_or(0);
    }
    headroom.controlGroup = lower(groupHeadroom(root, true), groupHeadroom(root, false));
    const std::string status = root + "/proc/self/status";
    const std::optional<std::uint64_t> addressLimit = root.empty() ? processLimit(RLIMIT_AS) : std::nullopt;
    const std::optional<std::uint64_t> dataLimit = root.empty() ? processLimit(RLIMIT_DATA) : std::nullopt;
    if (addressLimit) {
        headroom.addressSpace = less(*addressLimit, kilobytesOf(status, "VmSize").value_or(0));
    }
    if (dataLimit) {
        headroom.data = less(*dataLimit, kilobytesOf(status, "VmData").value_or(0));
    }
    return headroom;
}

std::string memoryText(std::uint64_t bytes) {
    constexpr std::uint64_t kilo = 1024;
    constexpr std::uint64_t mega = kilo * 1024;
    constexpr std::uint64_t giga = mega * 1024;
    char text[32];
    if (bytes >= 10 * giga) {
        std::snprintf(text, sizeof text, "%llu GB", static_cast<unsigned long long>((bytes + giga / 2) / giga));
    } else if (bytes >= giga) {
        // One decimal, written with a point whatever the user's locale, as every number the studio writes.
        const std::uint64_t tenths = (bytes * 10 + giga / 2) / giga;
        std::snprintf(text, sizeof text, "%llu.%llu GB", static_cast<unsigned long long>(tenths / 10),
                      static_cast<unsigned long long>(tenths % 10));
    } else if (bytes >= mega) {
        std::snprintf(text, sizeof text, "%llu MB", static_cast<unsigned long long>((bytes + mega / 2) / mega));
    } else if (bytes >= kilo) {
        std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>((bytes + kilo / 2) / kilo));
    } else {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    }
    return text;
}
