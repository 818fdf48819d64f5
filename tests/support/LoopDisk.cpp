/*
 * Builds a throwaway ext4 disk out of an image file by running the system's own tools, and takes
 * it down again. The constructor goes from checks to image, keeper process, file system and mount;
 * a step that fails leaves its reason in `whyNot_`, which `slowReads` looks at before doing
 * anything. The destructor undoes whatever part was reached, judging by the members that were set.
 * Slowed reads go through a `LimitedGroup` that the whole process joins, so that group has to be
 * left before it can be removed.
 */
#include "support/LoopDisk.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

#include "support/LimitedGroup.h"

extern char** environ;

namespace ostrel_test {

namespace {

// Runs a program found on the PATH, its standard output and error taken into `output`; its exit status, or -1 when it
// could not be started.
int run(std::vector<std::string> words, std::string& output) {
    int ends[2];
    // Close-on-exec keeps both original ends out of the started program, which holds just the
    // copies made as its descriptors 1 and 2.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return -1;
    }
    char buffer[4096];
    // Reading goes on to end of file, which comes once every copy of the write end is closed; the
    // parent's own copy is closed above for that reason. Draining the pipe before waiting also
    // keeps a program with much output from blocking on a full pipe while the parent waits for it.
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0) {
            output.append(buffer, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal has no exit status and gives -1 too, so callers need to test
    // only for 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

} // namespace

LoopDisk::LoopDisk(std::uint64_t bytes) : LoopDisk(bytes, {}) {}

// A failed step returns instead of throwing, so the object is complete and its destructor still
// runs and removes what was made up to then.
LoopDisk::LoopDisk(std::uint64_t bytes, const std::vector<std::string>& makeOptions) {
    if (::geteuid() != 0) {
        whyNot_ = "a loop device is made and mounted only by root";
        return;
    }
    if (::access("/dev/loop-control", R_OK | W_OK) != 0) {
        whyNot_ = "this machine has no loop devices (/dev/loop-control)";
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-disk-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        whyNot_ = "no temporary folder could be made";
        return;
    }
    root_ = pattern;
    image_ = root_ / "disk.img";
    mounted_ = root_ / "mounted";
    std::error_code error;
    std::filesystem::create_directory(mounted_, error);
    const int image = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // The file gets its length without data being written, so a large disk costs little until it
    // is filled.
    const bool made = image >= 0 && ::ftruncate(image, static_cast<off_t>(bytes)) == 0;
    if (image >= 0) {
        ::close(image);
    }
    if (!made) {
        whyNot_ = "no disk image could be made in " + root_.string();
        return;
    }
    // Whatever ends the test's process, the keeper unmounts the disk and removes its folder; told "done", it leaves
    // both to the destructor.
    int ends[2];
    // The keeper starts before the file system is made and mounted, so a crash during those steps
    // is covered too. Without a pipe or a keeper the disk is still made, and only the destructor
    // cleans up.
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copy on descriptor 0 does not inherit close-on-exec, so the shell can read from it,
        // while the write end closes in the shell. The test's process then holds the write end,
        // and its death gives the shell end of file: `word` stays empty and the cleanup runs.
        // "keeper" is the script's $0, which makes the mount folder $1 and the root folder $2.
        posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
        std::vector<std::string> words{"/bin/sh",
                                       "-c",
                                       "read word; [ \"$word\" = done ] && exit 0; umount -l \"$1\" 2>/dev/null; "
                                       "rm -rf \"$2\"",
                                       "keeper",
                                       mounted_.string(),
                                       root_.string()};
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&keeper_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            keeper_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[0]);
        keeperInput_ = ends[1];
    }
    std::string output;
    std::vector<std::string> make{"mkfs.ext4", "-q", "-F"};
    // The extra options go before the image path: "-I", "128" gives `mkfs.ext4 -q -F -I 128
    // <image>`. -F is needed because the target is a regular file, not a block device.
    make.insert(make.end(), makeOptions.begin(), makeOptions.end());
    make.push_back(image_.string());
    if (run(make, output) != 0) {
        whyNot_ = joined(make) + " failed: " + output;
        return;
    }
    // A loop device the system picks and lets go with the mount; errors in reads are the reader's, not the file
    // system's to act on.
    const std::vector<std::string> mount{"mount", "-o", "loop,errors=continue", image_.string(), mounted_.string()};
    if (run(mount, output) != 0) {
        whyNot_ = joined(mount) + " failed (no free loop device, or no ext4 here): " + output;
        return;
    }
    // Set before the folder is looked at, so that the destructor unmounts even if that look fails.
    mountedNow_ = true;
    struct stat status {};
    if (::stat(mounted_.c_str(), &status) != 0) {
        whyNot_ = "the mounted disk cannot be looked at";
        return;
    }
    // Files on a mounted disk carry the number of the device beneath, so the mount folder's own
    // `st_dev` names the loop device, for example "7:3".
    numbers_ = std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
}

LoopDisk::~LoopDisk() {
    // The process has to leave the group here, because `slowGroup_` is destroyed after this body
    // and its folder can be removed only when no process is in it.
    if (slowGroup_) {
        slowGroup_->limitReadOps(numbers_, 0);
        slowGroup_->giveBack(::getpid());
    }
    // "done" must be written before the pipe is closed; a bare end of file would set the keeper
    // unmounting and deleting alongside this destructor. Waiting for it afterwards leaves no
    // zombie.
    if (keeperInput_ >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(keeperInput_, "done\n", 5);
        ::close(keeperInput_);
    }
    if (keeper_ > 0) {
        ::waitpid(keeper_, nullptr, 0);
    }
    if (mountedNow_) {
        std::string output;
        // Lazily where something of the test still holds a file there.
        if (run({"umount", mounted_.string()}, output) != 0) {
            run({"umount", "-l", mounted_.string()}, output);
        }
    }
    // Comes after the unmount, so that the mount folder is an ordinary empty folder by the time
    // the tree is deleted.
    if (!root_.empty()) {
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }
}

bool LoopDisk::slowReads(unsigned perSecond, std::string& whyNot) {
    if (!whyNot_.empty()) {
        whyNot = whyNot_;
        return false;
    }
    // The process is already in the group after a first successful call, so later calls change
    // just the rate.
    if (slowGroup_) {
        if (!slowGroup_->limitReadOps(numbers_, perSecond)) {
            whyNot = "the reads' limit of the loop device " + numbers_ + " cannot be changed";
            return false;
        }
        return true;
    }
    std::unique_ptr<LimitedGroup> made = LimitedGroup::make(LimitedGroup::Kind::Reads, whyNot);
    if (!made) {
        return false;
    }
    // The limit is set before the process moves in, so a refused limit leaves the process where it
    // was. Until both steps succeed the group belongs to `made`, which removes it on an early
    // return.
    if (!made->limitReadOps(numbers_, perSecond)) {
        whyNot = "reads from the loop device " + numbers_ + " cannot be held in a control group";
        return false;
    }
    if (!made->take(::getpid())) {
        whyNot = "the process cannot move into a control group of its own";
        return false;
    }
    slowGroup_ = std::move(made);
    return true;
}

// Works on the image by its path and leaves the mount and the loop device in place, so the
// destructor still has them to undo.
void LoopDisk::cut() {
    ::truncate(image_.c_str(), 0);
}

// The sync comes first because dirty pages are not dropped by the advice; offset 0 with length 0
// means the whole file. A file that cannot be opened is passed over silently.
void dropCachedPages(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

} // namespace ostrel_test
