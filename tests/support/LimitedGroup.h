#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace ostrel_test {

// A control group of the test's own, beneath the one the test runs in, with a limit of memory, processor or reads from
// a disk, into which a process is moved. None where it cannot be made (no control groups, or not the user's to make):
// the test skips with why. Removed when it goes, once the processes moved into it have ended or left it.
class LimitedGroup {
public:
    enum class Kind { Memory, Processor, Reads };

    static std::unique_ptr<LimitedGroup> make(Kind kind, std::string& whyNot) {
        std::unique_ptr<LimitedGroup> made(new LimitedGroup());
        LimitedGroup& group = *made;
        const bool unified = std::filesystem::exists("/sys/fs/cgroup/cgroup.controllers");
        const std::string controller = kind == Kind::Memory ? "memory" : kind == Kind::Reads ? "blkio" : "cpu";
        const std::filesystem::path base =
            unified ? std::filesystem::path("/sys/fs/cgroup") : std::filesystem::path("/sys/fs/cgroup") / controller;
        std::ifstream own("/proc/self/cgroup");
        std::string line;
        std::string path;
        while (std::getline(own, line)) {
            const std::size_t first = line.find(':');
            const std::size_t second = line.find(':', first + 1);
            const std::string controllers = line.substr(first + 1, second - first - 1);
            if (unified ? line.rfind("0::", 0) == 0
                        : ("," + controllers + ",").find("," + controller + ",") != std::string::npos) {
                path = line.substr(second + 1);
            }
        }
        std::filesystem::path parent = base / std::filesystem::path(path).relative_path();
        if (!std::filesystem::exists(parent)) {
            parent = base;
        }
        group.folder_ = parent / ("ostrel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::error_code error;
        if (!std::filesystem::create_directory(group.folder_, error)) {
            whyNot = "no control group can be made at " + group.folder_.string() + ": " + error.message();
            group.folder_.clear();
            return nullptr;
        }
        group.unified_ = unified;
        group.kind_ = kind;
        return made;
    }

    LimitedGroup(const LimitedGroup&) = delete;
    LimitedGroup& operator=(const LimitedGroup&) = delete;
    ~LimitedGroup() {
        if (!folder_.empty()) {
            // Empty once its process has ended.
            for (int tries = 0; tries < 200 && ::rmdir(folder_.c_str()) != 0 && errno == EBUSY; ++tries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }

    // The memory the group may hold beyond what it holds now, or a hundredth of one processor (a millisecond in every
    // tenth of a second, which the scheduler may let a thread overrun by a tick or so).
    bool limitMemory(std::uint64_t room) {
        const std::string used = read(unified_ ? "memory.current" : "memory.usage_in_bytes");
        return write(unified_ ? "memory.max" : "memory.limit_in_bytes", std::to_string(std::stoull(used) + room));
    }
    bool limitProcessor() {
        if (unified_) {
            return write("cpu.max", "1000 100000");
        }
        return write("cpu.cfs_period_us", "100000") && write("cpu.cfs_quota_us", "1000");
    }
    // Reads from the disk `device` ("major:minor") at most `bytesPerSecond`; 0: as fast as it goes.
    bool limitReads(const std::string& device, std::uint64_t bytesPerSecond) {
        if (unified_) {
            return write("io.max", device + " rbps=" +
                                       (bytesPerSecond == 0 ? std::string("max") : std::to_string(bytesPerSecond)));
        }
        return write("blkio.throttle.read_bps_device", device + " " + std::to_string(bytesPerSecond));
    }
    // Reads from the disk `device` at most `perSecond` a second; 0: as fast as it goes.
    bool limitReadOps(const std::string& device, unsigned perSecond) {
        if (unified_) {
            return write("io.max",
                         device + " riops=" + (perSecond == 0 ? std::string("max") : std::to_string(perSecond)));
        }
        return write("blkio.throttle.read_iops_device", device + " " + std::to_string(perSecond));
    }
    bool take(pid_t pid) { return write("cgroup.procs", std::to_string(pid)); }
    // Moves `pid` back into the group this one was made beneath.
    bool giveBack(pid_t pid) {
        std::ofstream out(folder_.parent_path() / "cgroup.procs");
        out << pid << std::flush;
        return static_cast<bool>(out);
    }
    // The processor share back to whole, for what the process does after what the test is about.
    void liftProcessor() {
        if (unified_) {
            write("cpu.max", "max 100000");
        } else {
            write("cpu.cfs_quota_us", "-1");
        }
    }

private:
    LimitedGroup() = default;
    static int& counter() {
        static int count = 0;
        return count;
    }
    std::string read(const char* name) const {
        std::ifstream in(folder_ / name);
        std::string text;
        in >> text;
        return text.empty() ? "0" : text;
    }
    bool write(const char* name, const std::string& text) const {
        std::ofstream out(folder_ / name);
        out << text << std::flush;
        return static_cast<bool>(out);
    }

    std::filesystem::path folder_;
    bool unified_ = false;
    Kind kind_ = Kind::Memory;
};

} // namespace ostrel_test
