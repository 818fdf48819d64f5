/*
 * Mounts a source folder through a bindfs process under a fresh temporary folder, and stops or
 * continues that process with signals to make looks through the mount wait. The constructor starts
 * the daemon, then a shell process that cleans up should the test die, then polls until the mount
 * appears. A hold stops the daemon and starts a watch thread that ends the hold at its bound.
 * mutex_ guards held_, which that thread and the callers share.
 */
#include "support/HeldFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace ostrel_test {

namespace {

// Starts a program found on the PATH, its input from `input` (none: /dev/null) and its output dropped; -1 when it could
// not be started.
pid_t start(std::vector<std::string> words, int input = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) {
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The pointers refer to the strings in words, which this function owns, so they stay valid
    // until the spawn has returned.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Whether the process has ended within the bound; reaped then.
bool ended(pid_t pid, std::chrono::seconds bound) {
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
        // waitpid gives 0 while the child still runs. An error other than EINTR, such as ECHILD
        // for a child already reaped, counts as ended, since there is nothing left to wait for.
        if (done == pid || (done < 0 && errno != EINTR)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::yield();
    }
}

// A mounted file system has a device number of its own, so the folder's number differs from its
// parent's once the mount is there. A failed stat counts as not mounted.
bool mountedOn(const std::filesystem::path& folder) {
    struct stat inside {};
    struct stat parent {};
    return ::stat(folder.c_str(), &inside) == 0 && ::stat(folder.parent_path().c_str(), &parent) == 0 &&
           inside.st_dev != parent.st_dev;
}

} // namespace

HeldFolder::HeldFolder(const std::filesystem::path& source) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        whyNot_ = "this machine has no FUSE device (/dev/fuse) to use";
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-held-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        whyNot_ = "no temporary folder could be made";
        return;
    }
    // Set only once mkdtemp has made the folder: an empty root_ tells the destructor that there is
    // nothing to remove.
    root_ = pattern;
    mounted_ = root_ / "through";
    std::error_code error;
    std::filesystem::create_directory(mounted_, error);
    // In the foreground, so that the daemon is the process started here, the one to hold.
    // No attribute or entry cache, as on a network share that asks the server each time: a look made
    // within a second of the last one meets a hold too.
    daemon_ = start({"bindfs", "-f", "-o", "attr_timeout=0,entry_timeout=0,negative_timeout=0", source.string(),
                     mounted_.string()});
    if (daemon_ < 0) {
        whyNot_ = "bindfs cannot be started (scripts/setup-deps installs it)";
        return;
    }
    int ends[2];
    // Close-on-exec keeps the write end out of the programs started here. A copy held by one of
    // them would keep the pipe open after the test's death, and the shell would never see its end.
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        // read gets "done" on an orderly end and the shell just exits; at end of file word stays
        // empty and the cleanup runs, continuing the daemon first. The pid and paths come as $1 to
        // $3 rather than inside the script, so spaces in them do no harm.
        keeper_ = start({"/bin/sh", "-c",
                         "read word; [ \"$word\" = done ] && exit 0; kill -CONT \"$1\"; fusermount -uz \"$2\"; "
                         "rm -rf \"$3\"",
                         "keeper", std::to_string(daemon_), mounted_.string(), root_.string()},
                        ends[0]);
        ::close(ends[0]);
        keeperInput_ = ends[1];
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!mountedOn(mounted_)) {
        if (::waitpid(daemon_, nullptr, WNOHANG) == daemon_) {
            // The process has been reaped here, so its pid must not be signalled or waited for
            // again.
            daemon_ = -1;
            whyNot_ = "bindfs could not mount " + source.string() + " (no FUSE here?)";
            return;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            whyNot_ = "bindfs did not mount " + source.string() + " within 30 s";
            return;
        }
        std::this_thread::yield();
    }
}

// The unmount comes first, while the keeper still stands by, and the removal last: removing
// through a live mount would reach the source's own files.
HeldFolder::~HeldFolder() {
    unmount();
    if (keeperInput_ >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(keeperInput_, "done\n", 5);
        ::close(keeperInput_);
    }
    if (keeper_ > 0) {
        ended(keeper_, std::chrono::seconds(30));
    }
    if (!root_.empty()) {
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }
}

void HeldFolder::hold(std::chrono::milliseconds bound) {
    if (daemon_ <= 0) {
        return;
    }
    // An earlier watch must be joined before watch_ is assigned again, as assigning to a joinable
    // thread terminates the program. The daemon is not continued here, so a second hold prolongs
    // the first with a new bound.
    endWatch();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_ = true;
    }
    ::kill(daemon_, SIGSTOP);
    watch_ = std::thread([this, bound] {
        std::unique_lock<std::mutex> lock(mutex_);
        // False only when the bound passes with held_ still true: after hold(200ms) without a
        // release, the daemon is continued here some 200 ms later.
        if (!released_.wait_for(lock, bound, [this] { return !held_; })) {
            held_ = false;
            ::kill(daemon_, SIGCONT);
        }
    });
}

void HeldFolder::release() {
    if (daemon_ > 0) {
        ::kill(daemon_, SIGCONT);
    }
    endWatch();
}

void HeldFolder::endWatch() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
    if (watch_.joinable()) {
        watch_.join();
    }
}

void HeldFolder::unmount() {
    if (daemon_ <= 0) {
        return;
    }
    // A stopped daemon could neither serve the unmount nor end by itself, so it has to run again
    // first.
    release();
    // Lazily where something still holds a file there; the daemon ends with its mount.
    const pid_t unmounting = start({"fusermount", "-uz", mounted_.string()});
    if (unmounting > 0) {
        ended(unmounting, std::chrono::seconds(30));
    }
    if (!ended(daemon_, std::chrono::seconds(30))) {
        ::kill(daemon_, SIGKILL);
        ended(daemon_, std::chrono::seconds(30));
    }
    // Turns later calls of hold, release and unmount into no-ops for the daemon.
    daemon_ = -1;
}

} // namespace ostrel_test
