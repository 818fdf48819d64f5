/*
 * Checks the memory headroom reader against small file trees that take the place of /proc and
 * /sys, so the results do not depend on the machine running the tests. A table case fills a
 * Machine, headroomOf writes it under a temporary folder and has MemoryHeadroom::now read that
 * folder as its root, and the loop compares the machine's figure, the control group's, the smaller
 * of the two and the words for what limits it. A separate test covers byte counts written as text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/system/MemoryHeadroom.h"
#include "support/TempDir.h"

namespace memory_headroom_test {

namespace fs = std::filesystem;

// Typed as 64 bits because products such as 12 * 1024 * MB pass what 32 bits can hold.
constexpr std::uint64_t MB = std::uint64_t{1} << 20;

// A process's view of its memory, written out under a folder as /proc and /sys show it.
struct Machine {
    // The expected machine figure is available memory plus free swap, 4096 MB + 1024 MB = 5120 MB;
    // MemTotal does not enter it. The cases below leave this member at its default, so they share
    // that figure.
    std::string meminfo = "MemTotal: 8388608 kB\nMemAvailable: 4194304 kB\nSwapFree: 1048576 kB\n";
    std::string cgroup;                                     // /proc/self/cgroup
    std::string mountinfo;                                  // /proc/self/mountinfo
    std::vector<std::pair<std::string, std::string>> files; // the control groups' files, by path
};

MemoryHeadroom headroomOf(const Machine& machine) {
    ostrel_test::TempDir root;
    fs::create_directories(root / "proc" / "self");
    ostrel_test::writeFile(root / "proc" / "meminfo", machine.meminfo);
    ostrel_test::writeFile(root / "proc" / "self" / "cgroup", machine.cgroup);
    ostrel_test::writeFile(root / "proc" / "self" / "mountinfo", machine.mountinfo);
    for (const auto& [path, content] : machine.files) {
        // The paths in files are absolute, and joining an absolute path onto root would discard
        // root and point at the real /sys; relative_path takes the leading slash off first.
        const fs::path file = root / fs::path(path).relative_path();
        fs::create_directories(file.parent_path());
        ostrel_test::writeFile(file, content);
    }
    // The tree must still be there while now reads it, so root has to live until the result is
    // made.
    return MemoryHeadroom::now(root.str());
}

// The fourth field is the group at the root of the mount and the fifth is the mount point, so with
// / here the group /box has its files in /sys/fs/cgroup/box.
const std::string v2Mount = "42 32 0:39 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n";
const std::string v1Mount = "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";

// The tightest of the machine and every control group from the process's own up to the root, in either hierarchy; a
// group without a limit, or whose files cannot be read, bounds nothing.
TEST(MemoryHeadroom, IsTheLeastOfTheMachineAndEveryControlGroupAbove) {
    struct Case {
        const char* what;
        Machine machine;
        // Empty when no group sets a readable limit, which is not the same as 0, a group with no
        // room left.
        std::optional<std::uint64_t> group;
        std::uint64_t least;
        const char* limitedBy;
    };
    // The tighter parent leaves 512 - 384 = 128 MB. Usage above the limit gives 0, where a plain
    // unsigned subtraction would wrap to a huge number. When the mount's root field is the
    // process's own group, /docker/abc, the files lie at the mount point itself: 1024 - 256 = 768
    // MB. With page cache the sum is 512 - 510 + 500 = 502 MB; in version 1 the total_ counters
    // give the 500, while the group's own 1 MB would leave only 3 MB.
    const std::vector<Case> cases{
        {"no control group",
         {.cgroup = "0::/\n", .mountinfo = v2Mount, .files = {}},
         std::nullopt,
         5120 * MB,
         "the memory free on this machine"},
        {"version 2, the parent tighter than the child",
         {.cgroup = "0::/user.slice/studio\n",
          .mountinfo = v2Mount,
          .files = {{"/sys/fs/cgroup/user.slice/studio/memory.max", "max\n"},
                    {"/sys/fs/cgroup/user.slice/studio/memory.current", "104857600\n"},
                    {"/sys/fs/cgroup/user.slice/memory.max", "536870912\n"},
                    {"/sys/fs/cgroup/user.slice/memory.current", "402653184\n"}}},
         128 * MB,
         128 * MB,
         "the memory limit of its control group"},
        {"version 1, over its limit already",
         {.cgroup = "4:memory:/box\n",
          .mountinfo = v1Mount,
          .files = {{"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "134217728\n"},
                    {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", "200000000\n"},
                    {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
                    {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "900000000\n"}}},
         0,
         0,
         "the memory limit of its control group"},
        {"version 1, a mount of the process's own group",
         {.cgroup = "4:memory:/docker/abc\n",
          .mountinfo = "36 32 0:33 /docker/abc /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n",
          .files = {{"/sys/fs/cgroup/memory/memory.limit_in_bytes", "1073741824\n"},
                    {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "268435456\n"}}},
         768 * MB,
         768 * MB,
         "the memory limit of its control group"},
        // A group full of page cache, as a container that has read or written files is: the kernel takes the cache
        // back before it counts the group out of memory, so the cache is room.
        {"version 2, a group of 512 MB holding 510 MB, 500 MB of it page cache",
         {.cgroup = "0::/box\n",
          .mountinfo = v2Mount,
          .files = {{"/sys/fs/cgroup/box/memory.max", "536870912\n"},
                    {"/sys/fs/cgroup/box/memory.current", "534773760\n"},
                    {"/sys/fs/cgroup/box/memory.stat",
                     "anon 10485760\nfile 524288000\nkernel 0\nactive_anon 0\ninactive_anon 10485760\n"
                     "active_file 209715200\ninactive_file 314572800\n"}}},
         502 * MB,
         502 * MB,
         "the memory limit of its control group"},
        {"version 1, the hierarchy's page cache counted, the group's own alone is not the whole",
         {.cgroup = "4:memory:/box\n",
          .mountinfo = v1Mount,
          .files = {{"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "536870912\n"},
                    {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", "534773760\n"},
                    {"/sys/fs/cgroup/memory/box/memory.stat",
                     "cache 1048576\nrss 10485760\ninactive_file 1048576\nactive_file 0\n"
                     "total_cache 524288000\ntotal_rss 10485760\ntotal_inactive_file 419430400\n"
                     "total_active_file 104857600\n"}}},
         502 * MB,
         502 * MB,
         "the memory limit of its control group"},
        {"a group whose files are missing",
         {.cgroup = "0::/gone\n", .mountinfo = v2Mount, .files = {}},
         std::nullopt,
         5120 * MB,
         "the memory free on this machine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MemoryHeadroom headroom = headroomOf(c.machine);
        EXPECT_EQ(headroom.machine, 5120 * MB);
        EXPECT_EQ(headroom.controlGroup, c.group);
        EXPECT_EQ(headroom.least(), c.least);
        EXPECT_EQ(headroom.limitedBy(), c.limitedBy);
    }
}

TEST(MemoryHeadroom, AmountsAreWrittenAsTheUserReadsThem) {
    EXPECT_EQ(memoryText(600), "600 bytes");
    EXPECT_EQ(memoryText(512 * 1024), "512 KB");
    EXPECT_EQ(memoryText(37 * MB), "37 MB");
    // 9318 / 1024 is about 9.0996, rounded to one decimal; the whole 12 GB below shows no decimal.
    EXPECT_EQ(memoryText(9318 * MB), "9.1 GB");
    EXPECT_EQ(memoryText(12 * 1024 * MB), "12 GB");
}

} // namespace memory_headroom_test
