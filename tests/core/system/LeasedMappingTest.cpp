#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/system/LeasedMapping.h"
#include "support/LimitedGroup.h"
#include "support/LoopDisk.h"
#include "support/TempDir.h"

extern char** environ;

namespace leased_mapping_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Bytes none of which is zero, so that a page of zeros put in their place never sums alike.
std::string bytesOf(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(1 + (i * 7919) % 251);
    }
    return bytes;
}

// The sum of the bytes' 8-byte words, as the holder sums what it maps; the last bytes a word of their own.
std::uint64_t sumOf(const std::string& bytes) {
    std::uint64_t sum = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        sum += word;
    }
    std::uint64_t last = 0;
    std::memcpy(&last, bytes.data() + i, bytes.size() - i);
    return sum + last;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// This process's environment, where the checkers (AddressSanitizer, ThreadSanitizer) keep out of bus errors: the
// holder's own bus error outside the guard is meant to end it as it ends any process, not to be reported as a fault.
std::vector<std::string> withoutCheckersBusErrorHandler() {
    std::vector<std::string> settings;
    bool asan = false;
    bool tsan = false;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string setting = *entry;
        for (auto [name, seen] : {std::pair{"ASAN_OPTIONS=", &asan}, std::pair{"TSAN_OPTIONS=", &tsan}}) {
            if (setting.rfind(name, 0) == 0) {
                setting += ":handle_sigbus=0";
                *seen = true;
            }
        }
        settings.push_back(std::move(setting));
    }
    if (!asan) {
        settings.emplace_back("ASAN_OPTIONS=handle_sigbus=0");
    }
    if (!tsan) {
        settings.emplace_back("TSAN_OPTIONS=handle_sigbus=0");
    }
    return settings;
}

// The holder program (tests/scripts/MappedFileHolder.cpp): another process that shows the file as the studio shows a
// log, talked to through its standard input and output.
class Holder {
public:
    Holder(const fs::path& file, const std::vector<std::string>& options = {}) {
        int toChild[2];
        int fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        std::vector<std::string> words{OSTREL_MAPPED_FILE_HOLDER, file.string()};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> settings = withoutCheckersBusErrorHandler();
        std::vector<char*> envp;
        for (std::string& setting : settings) {
            envp.push_back(setting.data());
        }
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        input_ = toChild[1];
        output_ = ::fdopen(fromChild[0], "r");
    }
    ~Holder() {
        if (input_ >= 0) {
            ::close(input_);
        }
        if (output_ != nullptr) {
            std::fclose(output_);
        }
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    pid_t pid() const { return pid_; }

    // The holder's next line; empty once it has ended.
    std::string line() {
        char buffer[4096];
        if (output_ == nullptr || std::fgets(buffer, sizeof buffer, output_) == nullptr) {
            return {};
        }
        std::string text(buffer);
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return text;
    }

    void go() { [[maybe_unused]] const ssize_t written = ::write(input_, "read\n", 5); }

    // How the holder ended: "exited N" or "killed by signal N".
    std::string ending() {
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) {
            return "not waited for";
        }
        ended_ = true;
        if (WIFSIGNALED(status)) {
            return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
        }
        return "exited " + std::to_string(WEXITSTATUS(status));
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    FILE* output_ = nullptr;
    bool ended_ = false;
};

// What the holder reported once its mapping was let go.
struct Report {
    std::string state;
    std::uint64_t sum = 0;
    std::string reason;
};

Report reportOf(const std::string& line) {
    Report report;
    std::istringstream in(line);
    in >> report.state >> report.sum;
    std::getline(in >> std::ws, report.reason);
    return report;
}

// Changes the file as another program would, while the holder shows it: the change waits for the holder to let go.
// Returns how long it waited.
template <typename Change> std::chrono::steady_clock::duration changeWhileShown(Holder& holder, Change change) {
    const auto started = std::chrono::steady_clock::now();
    std::thread changing([&] { change(); });
    // The holder reads once it has let go.
    holder.go();
    changing.join();
    return std::chrono::steady_clock::now() - started;
}

using ostrel_test::LimitedGroup;

// A log of one signal "a", `megabytes` MB of records (time and value) after its header.
void writeLog(const fs::path& file, int megabytes) {
    std::ofstream out(file, std::ios::binary);
    const std::uint64_t count = 1;
    out.write(reinterpret_cast<const char*>(&count), sizeof count);
    out.write("a", 2);
    std::vector<double> records(std::size_t{1} << 20);
    for (int block = 0; block < megabytes / 8; ++block) {
        for (std::size_t i = 0; i < records.size(); i += 2) {
            records[i] = static_cast<double>(block) + static_cast<double>(i) * 1e-7;
            records[i + 1] = 1.0;
        }
        out.write(reinterpret_cast<const char*>(records.data()),
                  static_cast<std::streamsize>(records.size() * sizeof(double)));
    }
}

class LeasedMappingTest : public ::testing::Test {
protected:
    // The file on a file system whose changes break leases (this folder's, or /dev/shm's memory).
    fs::path fileOf(std::size_t size) {
        const fs::path file = dir / "shown.oslog";
        bytes = bytesOf(size);
        writeFile(file, bytes);
        return file;
    }

    ostrel_test::TempDir dir;
    std::string bytes;
};

// Another process cuts the file, writes over it or empties it while the holder shows it: the change waits until the
// holder has let go, and the holder then reads the very bytes it mapped (its copy), never the change and never past
// the file's new end (a bus error).
TEST_F(LeasedMappingTest, AFileChangedByAnotherProgramIsKeptAsItWasMapped) {
    struct Case {
        const char* what;
        const char* command; // run by the shell on the file "$0"
    };
    const std::vector<Case> cases{
        {"emptied by the shell", ": > \"$0\""},
        {"cut to a few bytes", "dd if=/dev/null of=\"$0\" bs=1 seek=100 status=none"},
        {"written over in place", "dd if=/dev/zero of=\"$0\" bs=4096 count=16 conv=notrunc status=none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = fileOf(std::size_t{6} << 20);
        // Patience enough for the copy on the busiest machine: this is about what is kept, not how fast.
        Holder holder(file, {"--patience-ms", "20000"});
        ASSERT_EQ(holder.line(), "mapped " + std::to_string(sumOf(bytes)));
        changeWhileShown(holder, [&] {
            const std::string command = std::string("sh -c '") + c.command + "' " + file.string();
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        });
        const Report report = reportOf(holder.line());
        EXPECT_EQ(report.state, "Kept");
        EXPECT_EQ(report.sum, sumOf(bytes));
        EXPECT_EQ(holder.ending(), "exited 0");
    }
}

// A copy that cannot be had in time or in memory: the mapping is let go all the same, its bytes no longer shown (and
// whoever shows them told why), never read from the changed file and never the end of the process. Each case limits
// the holder as a machine can: its address space (no memory for the copy), a memory control group smaller than the
// copy (whose killer would end it), a processor quota that makes the copy slower than another program may be kept
// waiting.
TEST_F(LeasedMappingTest, AFileThatCannotBeKeptIsLostNeverReadAfterItChanged) {
    constexpr std::size_t MB = std::size_t{1} << 20;
    struct Case {
        const char* what;
        std::size_t size;
        std::vector<std::string> options;
        std::optional<LimitedGroup::Kind> group;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"address space", 64 * MB, {"--address-room", std::to_string(32 * MB)}, std::nullopt, "memory"},
        // Read after, the file's 64 MB would cost a sanitizer's shadow memory more than the group allows.
        {"memory control group", 64 * MB, {"--unread-after", "1"}, LimitedGroup::Kind::Memory, "control group"},
        // At a hundredth of a processor the holder has a few milliseconds in its first 50 ms (its quota and the tick
        // the scheduler may let it run over), too few for a copy of 64 MB however fast the machine copies.
        {"processor quota",
         64 * MB,
         {"--patience-ms", "50"},
         LimitedGroup::Kind::Processor,
         "could not be made within"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = fileOf(c.size);
        Holder holder(file, c.options);
        ASSERT_EQ(holder.line(), "mapped " + std::to_string(sumOf(bytes)));
        std::unique_ptr<LimitedGroup> group;
        if (c.group) {
            std::string whyNot;
            group = LimitedGroup::make(*c.group, whyNot);
            if (!group) {
                ADD_FAILURE() << whyNot;
                continue;
            }
            ASSERT_TRUE(*c.group == LimitedGroup::Kind::Memory ? group->limitMemory(std::size_t{24} << 20)
                                                               : group->limitProcessor());
            ASSERT_TRUE(group->take(holder.pid()));
        }
        const auto waited = changeWhileShown(holder, [&] { ASSERT_EQ(::truncate(file.c_str(), 0), 0); });
        if (c.group == LimitedGroup::Kind::Processor) {
            group->liftProcessor();
        }
        const Report report = reportOf(holder.line());
        EXPECT_EQ(holder.ending(), "exited 0");
        EXPECT_EQ(report.state, "Lost");
        EXPECT_EQ(report.sum, 0u) << "bytes other than the replacement's zeros were read";
        EXPECT_NE(report.reason.find(c.reason), std::string::npos) << report.reason;
        // Not held back until the system breaks the lease by itself (45 s by default), even by a holder slowed by a
        // sanitizer and its quota.
        EXPECT_LT(waited, 40s);
    }
}

// A lost mapping's watchers are told first, on the thread that reads the mappings (the window's), and stop reading
// there; only then are the file's pages replaced, off that thread, so that the window pays nothing for it however
// large the file.
TEST_F(LeasedMappingTest, ALostMappingsWatchersAreToldBeforeItsPagesAreReplacedOffTheirThread) {
    // The window: a thread that runs what is posted to it, in turn.
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> tasks;
    bool ending = false;
    std::thread window([&] {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                posted.wait(lock, [&] { return ending || !tasks.empty(); });
                if (tasks.empty()) {
                    return;
                }
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    });
    LeasedMapping::setReaderThread([&](std::function<void()> task) {
        {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        }
        posted.notify_one();
    });
    LeasedMapping::setCopyPatience(0ms);
    const fs::path file = fileOf(std::size_t{8} << 20);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::shared_ptr<LeasedMapping> mapping = LeasedMapping::map(fd, bytes.size());
    ASSERT_TRUE(mapping);
    std::promise<std::pair<std::thread::id, LeasedMapping::State>> told;
    LeasedMapping::Watch watch = mapping->whenLost([&] {
        told.set_value({std::this_thread::get_id(), mapping->state()});
    });
    // Goes through once the mapping has let go.
    EXPECT_EQ(::truncate(file.c_str(), 0), 0);
    std::future<std::pair<std::thread::id, LeasedMapping::State>> heard = told.get_future();
    ASSERT_EQ(heard.wait_for(60s), std::future_status::ready);
    const auto [thread, stateWhenTold] = heard.get();
    EXPECT_EQ(thread, window.get_id());
    EXPECT_EQ(stateWhenTold, LeasedMapping::State::Mapped) << "the pages were replaced before the window was told";
    EXPECT_EQ(mapping->state(), LeasedMapping::State::Lost);
    EXPECT_NE(mapping->lossReason().find("could not be made within 0 s"), std::string::npos) << mapping->lossReason();
    LeasedMapping::setReaderThread(nullptr);
    LeasedMapping::setCopyPatience(400ms);
    {
        std::lock_guard lock(mutex);
        ending = true;
    }
    posted.notify_one();
    window.join();
}

// The mapping lets go of the lease itself, not of its own descriptor alone: while another descriptor of the same open
// file lives (the reader's own, one a child process inherited), closing its own would let nothing go, and the writer
// would wait for the system to break the lease by itself (its lease-break time, 45 s by default).
TEST_F(LeasedMappingTest, AWriterGoesThroughWhateverOtherDescriptorsOfTheFileStayOpen) {
    const std::chrono::seconds breakTime = [] {
        std::ifstream in("/proc/sys/fs/lease-break-time");
        long seconds = 0;
        in >> seconds;
        return std::chrono::seconds(seconds);
    }();
    if (breakTime < 30s) {
        GTEST_SKIP() << "the system breaks a lease by itself within " << breakTime.count()
                     << " s: too soon to tell its break from the holder's";
    }
    struct Case {
        const char* what;
        const char* option;
    };
    const std::vector<Case> cases{
        {"another descriptor of the holder's own", "--other-descriptor"},
        {"a descriptor a child process inherited", "--child-descriptor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = fileOf(std::size_t{1} << 20);
        Holder holder(file, {c.option, "1", "--patience-ms", "20000"});
        ASSERT_EQ(holder.line(), "mapped " + std::to_string(sumOf(bytes)));
        std::future<int> cut = std::async(std::launch::async, [&] { return ::truncate(file.c_str(), 0); });
        holder.go();
        const Report report = reportOf(holder.line());
        EXPECT_EQ(report.state, "Kept");
        EXPECT_EQ(report.sum, sumOf(bytes));
        // The holder and the other descriptor still live: the cut went through because the lease was let go.
        ASSERT_EQ(cut.wait_for(breakTime - 15s), std::future_status::ready)
            << "the writer still waits, held back by the other descriptor's lease";
        EXPECT_EQ(cut.get(), 0);
    }
}

// A log cut by another program while it is still being read, in a memory control group too small for its size: the
// read stops where the file was let go and never reads what replaced it (which on some kernels costs memory of its own
// to read, and the group's killer would end the process); the read says why there is no log. The log is not in the
// page cache and the reader's reads from the disk are held to 32 MB/s, so that the cut comes while its pages are still
// being brought in.
TEST_F(LeasedMappingTest, ALogCutWhileItIsReadInAMemoryLimitIsToldNeverKilled) {
    const fs::path file = dir / "shown.oslog";
    // A log of one signal of 2^25 records, 512 MB: more than the steps the reader has under way when it is cut.
    writeLog(file, 64);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    const std::string disk = std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
    {
        // Out of the page cache: the reader brings it in from the disk.
        const int fd = ::open(file.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    Holder holder(file, {"--read-log", "1"});
    std::string whyNot;
    std::unique_ptr<LimitedGroup> memory = LimitedGroup::make(LimitedGroup::Kind::Memory, whyNot);
    std::unique_ptr<LimitedGroup> reads = memory ? LimitedGroup::make(LimitedGroup::Kind::Reads, whyNot) : nullptr;
    if (!memory || !reads) {
        GTEST_SKIP() << whyNot;
    }
    if (!reads->limitReads(disk, std::uint64_t{32} << 20)) {
        GTEST_SKIP() << "reads from " << file << " (device " << disk
                     << ") cannot be slowed here: not on a disk the control groups can throttle";
    }
    // Room for the reader and a sanitizer's own memory, not for the hundreds of MB the log's replaced range would take.
    ASSERT_TRUE(memory->limitMemory(std::size_t{96} << 20));
    ASSERT_TRUE(memory->take(holder.pid()));
    ASSERT_TRUE(reads->take(holder.pid()));
    holder.go();
    const std::string reading = holder.line();
    ASSERT_EQ(reading, "reading") << (reading.empty() ? "the reader ended: " + holder.ending() : reading);
    ASSERT_EQ(::truncate(file.c_str(), 0), 0);
    reads->limitReads(disk, 0);
    const std::string outcome = holder.line();
    EXPECT_EQ(holder.ending(), "exited 0") << outcome;
    EXPECT_EQ(outcome.rfind("refused another program opened it for writing while it was read", 0), 0u) << outcome;
    EXPECT_NE(outcome.find("open it again"), std::string::npos) << outcome;
}

// A disk that fails under a file the holder shows, as a USB disk pulled out does: the pages the system had dropped are
// read again from the disk, which fails. The holder lives on, the mapping lost with the system's reason, having read
// zeros only, never the end of the process; and a bus error of its own elsewhere, in a file mapped without the guard,
// still ends it as it ends any process.
TEST(LeasedMappingOnAFailingDisk, AFailedReadCostsTheMappingNotTheProcess) {
    ostrel_test::LoopDisk disk(std::uint64_t{64} << 20);
    if (!disk.whyNot().empty()) {
        GTEST_SKIP() << disk.whyNot();
    }
    const fs::path file = disk.folder() / "shown.oslog";
    const std::string bytes = bytesOf(std::size_t{8} << 20);
    writeFile(file, bytes);
    // On the disk, so that the pages can be dropped.
    ostrel_test::dropCachedPages(file);
    Holder holder(file, {"--drop-pages", "1", "--bus-error-elsewhere", "1"});
    ASSERT_EQ(holder.line(), "mapped " + std::to_string(sumOf(bytes)));
    disk.cut();
    holder.go();
    const std::string line = holder.line();
    const Report report = reportOf(line);
    EXPECT_EQ(report.state, "Lost") << (line.empty() ? "the holder ended: " + holder.ending() : line);
    EXPECT_EQ(report.sum, 0u) << "bytes other than the replacement's zeros were read";
    EXPECT_EQ(report.reason, "Input/output error");
    EXPECT_EQ(holder.line(), "") << "a read of a cut file outside the guarded ranges went on";
    EXPECT_EQ(holder.ending(), "killed by signal 7 (Bus error)");
}

// A log whose disk failed before it was opened, its pages no longer in memory: the read says why with the system's
// reason, as a read into memory of its own would; it never touches a page it could not bring in (a bus error).
TEST(LeasedMappingOnAFailingDisk, ALogWhoseDiskFailedIsRefusedWithTheSystemsReason) {
    ostrel_test::LoopDisk disk(std::uint64_t{64} << 20);
    if (!disk.whyNot().empty()) {
        GTEST_SKIP() << disk.whyNot();
    }
    const fs::path file = disk.folder() / "shown.oslog";
    writeLog(file, 16);
    ostrel_test::dropCachedPages(file);
    disk.cut();
    Holder holder(file, {"--read-log", "1"});
    holder.go();
    const std::string outcome = holder.line();
    EXPECT_EQ(outcome, "refused it could not be read: Input/output error") << holder.ending();
    EXPECT_EQ(holder.ending(), "exited 0") << outcome;
}

// A log read from a slow disk, cut by another program while it is read: the program waits about as long as the studio
// takes to let go, whatever the disk's pace, never for every read the studio has under way to end. The log lies on a
// disk of the test's own, its reads held to a slow pace; the cut comes as soon as the read is under way.
TEST(LeasedMappingOnAFailingDisk, AWriterWaitsForAReadFromASlowDiskAboutASecond) {
    constexpr std::uint64_t MB = std::uint64_t{1} << 20;
    for (const std::uint64_t pace : {16 * MB, 32 * MB}) {
        SCOPED_TRACE(std::to_string(pace / MB) + " MB/s");
        ostrel_test::LoopDisk disk(320 * MB);
        if (!disk.whyNot().empty()) {
            GTEST_SKIP() << disk.whyNot();
        }
        const fs::path file = disk.folder() / "shown.oslog";
        // 256 MB: more than four reads of 32 MB.
        writeLog(file, 256);
        ostrel_test::dropCachedPages(file);
        Holder holder(file, {"--read-log", "1"});
        std::string whyNot;
        std::unique_ptr<LimitedGroup> reads = LimitedGroup::make(LimitedGroup::Kind::Reads, whyNot);
        if (!reads) {
            GTEST_SKIP() << whyNot;
        }
        if (!reads->limitReads(disk.deviceNumbers(), pace)) {
            GTEST_SKIP() << "reads from the loop device " << disk.deviceNumbers() << " cannot be slowed here";
        }
        ASSERT_TRUE(reads->take(holder.pid()));
        holder.go();
        const std::string reading = holder.line();
        ASSERT_EQ(reading, "reading") << (reading.empty() ? "the reader ended: " + holder.ending() : reading);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(::truncate(file.c_str(), 0), 0);
        const auto waited = std::chrono::steady_clock::now() - started;
        reads->limitReads(disk.deviceNumbers(), 0);
        const std::string outcome = holder.line();
        EXPECT_EQ(holder.ending(), "exited 0") << outcome;
        EXPECT_EQ(outcome.rfind("refused another program opened it for writing while it was read", 0), 0u) << outcome;
        const double seconds = std::chrono::duration<double>(waited).count();
        std::cout << "the writer waited " << seconds << " s at " << pace / MB << " MB/s" << std::endl;
        // About a second; generous for a busy machine and a sanitizer.
        EXPECT_LT(seconds, 3.0);
    }
}

} // namespace leased_mapping_test
