/*
 * Works on the entries of one directory through its open descriptor, so that a folder moved or
 * swapped on the path it was opened by does not redirect the work; the stored path serves
 * messages. New content goes into files made with O_EXCL, either at the name itself or under a
 * hidden temporary name that is then renamed over it. What stands in the way is raised as Refused,
 * and the system's failures as std::system_error with the errno value, which is saved before a
 * clean-up call can change it.
 */
#include "core/files/ConfinedFolder.h"

#include "core/TextShortening.h"
#include "core/WriteAll.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::system_error systemError(int error, const std::string& what) {
    return std::system_error(error, std::generic_category(), what);
}

// The system would resolve "a/b" or ".." to something outside the folder, and c_str() would end
// the name at an embedded zero byte, so that the name checked and the name used would differ.
// Throws std::invalid_argument, unlike the errors raised for what is found on disk.
void checkEntryName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        throw std::invalid_argument("Not the name of a folder entry: " + name);
    }
}

// A path for a message about something nested very deep: its start and its end, whole characters kept.
std::string shownPath(const std::string& path) {
    constexpr std::size_t kept = 100;
    if (path.size() <= 3 * kept) {
        return path;
    }
    // For a path of 1000 bytes the end part starts at byte 900, or a little later: continuation
    // bytes are stepped over so that it opens on a character's first byte.
    std::size_t end = path.size() - kept;
    while (end < path.size() && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) {
        ++end;
    }
    return path.substr(0, utf8PrefixLength(path, kept)) + "..." + path.substr(end);
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// The names in the open folder, "." and ".." left out. Takes its own descriptor, so `fd` stays open.
std::vector<std::string> entriesOf(int fd, const std::string& path) {
    // closedir also closes the descriptor the stream was made from, so the stream gets a
    // duplicate. The two share one read position, so a listing leaves `fd` read to its end.
    const int own = ::dup(fd);
    if (own < 0) {
        throw systemError(errno, "Could not read the folder " + shownPath(path));
    }
    std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(own));
    if (!directory) {
        const int error = errno;
        ::close(own);
        throw systemError(error, "Could not read the folder " + shownPath(path));
    }
    std::vector<std::string> names;
    // readdir gives null at the end and on an error alike, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
        errno = 0;
    }
    if (errno != 0) {
        throw systemError(errno, "Could not read the folder " + shownPath(path));
    }
    return names;
}

// Removes the entry of the open folder and, for a folder, all below it, following no link. False when absent.
bool removeTree(int parentFd, const std::string& name, const std::string& path) {
    struct stat status {};
    if (::fstatat(parentFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw systemError(errno, "Could not remove " + shownPath(path));
    }
    if (S_ISDIR(status.st_mode)) {
        // O_NOFOLLOW makes the opening fail if the folder was swapped for a link after the look
        // above, so the descent stays inside the tree.
        const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            try {
                // The names are all read before the first removal, so removing does not disturb
                // the listing. Each level of nesting keeps one descriptor open until everything
                // below it is gone.
                for (const std::string& entry : entriesOf(fd, path)) {
                    removeTree(fd, entry, path + "/" + entry);
                }
            } catch (...) {
                ::close(fd);
                throw;
            }
            ::close(fd);
            // Gone already counts as removed. An entry added after the listing makes this fail,
            // since only an empty folder can be removed, and that is raised.
            if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
                return true;
            }
            throw systemError(errno, "Could not remove " + shownPath(path));
        }
        if (errno != ELOOP && errno != ENOTDIR) {
            throw systemError(errno, "Could not remove " + shownPath(path));
        }
        // Swapped for a link or a file since it was looked at: that is removed itself, below.
    }
    if (::unlinkat(parentFd, name.c_str(), 0) == 0 || errno == ENOENT) {
        return true;
    }
    throw systemError(errno, "Could not remove " + shownPath(path));
}

// A name beside the entry that no one else picks: hidden, and kept short enough for the file system.
std::string temporaryName(const std::string& name) {
    // One generator per thread, seeded on first use, so threads need no lock to draw names.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(generator()));
    // "a.txt" becomes ".a.txt.tmp-" and 16 hex digits. The longest result is 1 + 200 + 21 = 222
    // bytes, within the 255 that common Linux file systems allow.
    return "." + name.substr(0, 200) + suffix;
}

} // namespace

ConfinedFolder::ConfinedFolder(const std::string& path) : folderPath(path) {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw systemError(errno, "Could not open the folder " + path);
    }
}

// Takes over the open descriptor: the new object closes it.
ConfinedFolder::ConfinedFolder(int fd, std::string path) : fd(fd), folderPath(std::move(path)) {}

ConfinedFolder::~ConfinedFolder() {
    if (fd >= 0) {
        ::close(fd);
    }
}

// The source is left with -1, which the destructor and the assignment skip, so the descriptor is
// closed once.
ConfinedFolder::ConfinedFolder(ConfinedFolder&& other) noexcept
    : fd(std::exchange(other.fd, -1)), folderPath(std::move(other.folderPath)) {}

ConfinedFolder& ConfinedFolder::operator=(ConfinedFolder&& other) noexcept {
    // Without this check, assigning a folder to itself would close the descriptor it goes on
    // using.
    if (this != &other) {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = std::exchange(other.fd, -1);
        folderPath = std::move(other.folderPath);
    }
    return *this;
}

std::string ConfinedFolder::pathOf(const std::string& name) const {
    return folderPath + "/" + name;
}

bool ConfinedFolder::has(const std::string& name) const {
    checkEntryName(name);
    struct stat status {};
    if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return true;
    }
    // Only ENOENT means that the name is free; any other error is raised, so that "cannot tell" is
    // not taken for "nothing there".
    if (errno == ENOENT) {
        return false;
    }
    throw systemError(errno, "Could not look at " + pathOf(name));
}

std::optional<struct stat> ConfinedFolder::statusOf(const std::string& name) const {
    checkEntryName(name);
    struct stat status {};
    if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return status;
    }
    if (errno == ENOENT) {
        return std::nullopt;
    }
    throw systemError(errno, "Could not look at " + pathOf(name));
}

bool ConfinedFolder::isAt(const std::string& path) const {
    struct stat atPath {};
    struct stat opened {};
    // Device and inode number together identify a folder. The open descriptor keeps its inode from
    // being reused, so a match cannot be a later folder that was given the same number.
    return ::stat(path.c_str(), &atPath) == 0 && ::fstat(fd, &opened) == 0 && S_ISDIR(atPath.st_mode) &&
           atPath.st_dev == opened.st_dev && atPath.st_ino == opened.st_ino;
}

std::string ConfinedFolder::whereNow() const {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    // readlink does not say when it cut the target short, so a length that fills the whole buffer
    // counts as unknown.
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
        return {};
    }
    target.resize(static_cast<std::size_t>(length));
    constexpr std::string_view removed = " (deleted)";
    // Linux adds this ending to the path of a folder that has been removed.
    if (target.front() != '/' || (target.size() > removed.size() &&
                                  target.compare(target.size() - removed.size(), removed.size(), removed) == 0)) {
        return {};
    }
    return target;
}

// Looks at the entry afresh, after the call that found it in the way, so it may be gone by now:
// the general wording covers that. The text has no closing stop, since callers add their own
// clause to it.
std::string ConfinedFolder::obstacle(const std::string& name) const {
    const std::string path = pathOf(name);
    struct stat status {};
    if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return path + " is in the way";
    }
    if (S_ISLNK(status.st_mode)) {
        std::string target(4096, '\0');
        const ssize_t length = ::readlinkat(fd, name.c_str(), target.data(), target.size());
        target.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        return path + " is a link" + (target.empty() ? std::string() : " to " + target);
    }
    // Asked of plain files only: a folder's link count can be above one without it having a second
    // name.
    if (S_ISREG(status.st_mode) && status.st_nlink > 1) {
        return path + " is a hard link (one file under several names, which may lie anywhere)";
    }
    if (S_ISDIR(status.st_mode)) {
        return path + " is a folder";
    }
    if (!S_ISREG(status.st_mode)) {
        return path + " is not a plain file";
    }
    return path + " is a file";
}

ConfinedFolder ConfinedFolder::openFolder(const std::string& name) const {
    checkEntryName(name);
    // EEXIST is let through whatever the entry is; the opening below tells a folder from a link or
    // a file.
    if (::mkdirat(fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
        throw systemError(errno, "Could not create the folder " + pathOf(name));
    }
    const int opened = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) {
        if (errno == ELOOP || errno == ENOTDIR) {
            throw Refused(obstacle(name) + ", not a folder: nothing is written through it.");
        }
        throw systemError(errno, "Could not open the folder " + pathOf(name));
    }
    return ConfinedFolder(opened, pathOf(name));
}

ConfinedFolder ConfinedFolder::createFolder(const std::string& name) const {
    checkEntryName(name);
    if (::mkdirat(fd, name.c_str(), 0777) != 0) {
        if (errno == EEXIST) {
            throw Refused(obstacle(name) + "; nothing is written through it or over it.");
        }
        throw systemError(errno, "Could not create the folder " + pathOf(name));
    }
    // mkdirat gives no descriptor, so the folder is opened by name. openFolder finds it existing
    // and goes on, and refuses it if a link took its place in between.
    return openFolder(name);
}

void ConfinedFolder::createFile(const std::string& name, std::string_view content, mode_t mode) const {
    createFile(
        name, [content](int file) { return writeAll(file, content); }, mode);
}

void ConfinedFolder::createFile(const std::string& name, const std::function<int(int fd)>& fill, mode_t mode) const {
    const int file = openFileForWriting(name, false, mode);
    int error = fill(file);
    // The first failure is the one reported: the flush runs only after a successful fill, while
    // the close always follows, its error counting only when there was none before.
    if (!error && ::fsync(file) != 0) {
        error = errno;
    }
    if (::close(file) != 0 && !error) {
        error = errno;
    }
    if (error) {
        // Ours, made above: nothing half-written stays behind.
        ::unlinkat(fd, name.c_str(), 0);
        throw systemError(error, "Could not write " + pathOf(name));
    }
}

int ConfinedFolder::openFileForWriting(const std::string& name, bool replace, mode_t mode) const {
    checkEntryName(name);
    const std::string refusal = "; nothing is written through it or over it.";
    // A few rounds, for an entry that comes or goes between the look and the opening.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // With O_EXCL the check and the creation are one step, and a link at the name gives EEXIST
        // even when it leads nowhere.
        const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (file >= 0) {
            return file;
        }
        if (errno != EEXIST) {
            throw systemError(errno, "Could not create " + pathOf(name));
        }
        const std::optional<struct stat> status = statusOf(name);
        if (!status) {
            continue;
        }
        // Without `replace` whatever is there is refused. With it, a plain file with a single name
        // goes on to be replaced.
        if (!replace || !S_ISREG(status->st_mode) || status->st_nlink != 1) {
            throw Refused(obstacle(name) + refusal);
        }
        // -1 means that the entry changed before the rename, so the next round starts again with a
        // plain creation.
        if (const int made = putNewFileAt(name, mode); made >= 0) {
            return made;
        }
    }
    throw Refused(pathOf(name) + " keeps changing" + refusal);
}

int ConfinedFolder::makeTemporaryFor(const std::string& name, mode_t mode, std::string& temporary,
                                     const char* failure) const {
    // EEXIST means that the random name is taken, so another is drawn, 16 times at most. On
    // success the caller has both the descriptor and the file called `temporary` to look after.
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = temporaryName(name);
        const int file = ::openat(fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (file >= 0) {
            return file;
        }
        if (errno != EEXIST) {
            throw systemError(errno, failure + pathOf(name));
        }
    }
    throw systemError(EEXIST, failure + pathOf(name));
}

int ConfinedFolder::putNewFileAt(const std::string& name, mode_t mode) const {
    std::string temporary;
    const int file = makeTemporaryFor(name, mode, temporary, "Could not create ");
    // The file there is looked at once more just before it is renamed over: only a plain file of one name is.
    const std::optional<struct stat> now = statusOf(name);
    int error = 0;
    if (now && S_ISREG(now->st_mode) && now->st_nlink == 1) {
        // The descriptor belongs to the file, not to its name: after the rename it writes to what
        // is now at `name`, while those who hold the old file open keep the old content.
        if (::renameat(fd, temporary.c_str(), fd, name.c_str()) == 0) {
            return file;
        }
        error = errno;
    }
    ::close(file);
    ::unlinkat(fd, temporary.c_str(), 0);
    if (error != 0) {
        throw systemError(error, "Could not create " + pathOf(name));
    }
    return -1; // the entry changed meanwhile: the caller looks again
}

// The order matters: the content is filled in, flushed and closed under the hidden name first, so
// that a failure in any of these steps leaves the entry untouched, and only then does the rename
// put it in place.
struct stat ConfinedFolder::replaceFile(const std::string& name, const std::function<int(int fd)>& fill, mode_t mode,
                                        const std::function<void()>& lastLook) const {
    checkEntryName(name);
    const auto refuseAnythingButAFile = [&](const std::optional<struct stat>& status) {
        if (status && !S_ISREG(status->st_mode)) {
            throw Refused(obstacle(name) + "; nothing is written through it or over it.");
        }
    };
    // Looked at before anything is made, so a refusal here leaves no hidden file to remove; the
    // entry is looked at again before each rename.
    refuseAnythingButAFile(statusOf(name));

    std::string temporary;
    const int file = makeTemporaryFor(name, mode, temporary, "Could not write ");
    // Ours, made above: removed again unless it took the name.
    struct Temporary {
        int folder;
        const std::string& name;
        bool renamed = false;
        // Also runs when `lastLook` or a refusal throws. After the rename the hidden name is no
        // longer ours, so nothing is unlinked.
        ~Temporary() {
            if (!renamed) {
                ::unlinkat(folder, name.c_str(), 0);
            }
        }
    } made{fd, temporary};
    // A second descriptor of the new file, kept past the rename: its status is the written file's own.
    struct Kept {
        int fd;
        ~Kept() {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    } kept{-1};

    int error = fill(file);
    if (!error && ::fsync(file) != 0) {
        error = errno;
    }
    struct stat written {};
    if (!error && ::fstat(file, &written) != 0) {
        error = errno;
    }
    // The file is closed before the rename so that an error from close can still stop it; this
    // duplicate keeps the written file within reach for the status taken afterwards.
    if (!error && (kept.fd = ::fcntl(file, F_DUPFD_CLOEXEC, 0)) < 0) {
        error = errno;
    }
    if (::close(file) != 0 && !error) {
        error = errno;
    }
    // A few rounds, for an entry that comes or goes between the look and the rename.
    for (int attempt = 0; !error && !made.renamed; ++attempt) {
        if (lastLook) {
            lastLook();
        }
        const std::optional<struct stat> now = statusOf(name);
        refuseAnythingButAFile(now);
        if (now) {
            // Over a plain file. Had it just been swapped for a link, the rename would replace the link itself.
            if (::renameat(fd, temporary.c_str(), fd, name.c_str()) != 0) {
                error = errno;
            }
        } else if (::renameat2(fd, temporary.c_str(), fd, name.c_str(), RENAME_NOREPLACE) != 0) {
            error = errno;
            // Something appeared at a name that was free a moment ago. The next round looks at it
            // and either replaces it or refuses it. Attempts 0 to 3 may go round again; a fifth
            // collision is raised as EEXIST.
            if (error == EEXIST && attempt < 4) {
                error = 0;
                continue;
            }
            if ((error == EINVAL || error == ENOSYS) && ::renameat(fd, temporary.c_str(), fd, name.c_str()) == 0) {
                // A file system without the no-replace rename: the look above stands for it.
                error = 0;
            }
        }
        made.renamed = !error;
    }
    if (error) {
        throw systemError(error, "Could not write " + pathOf(name));
    }
    // The rename moves the status change time; another program's write since moves the modification time as well.
    struct stat renamed {};
    // Taken through the descriptor, this is the status of our own file even if the name has since
    // been given to another. Size and modification time are put back to those read before the
    // rename, so a later write by another program shows up as a difference from the answer.
    if (::fstat(kept.fd, &renamed) == 0) {
        renamed.st_mtim = written.st_mtim;
        renamed.st_size = written.st_size;
        written = renamed;
    }
    ::fsync(fd);
    return written;
}

void ConfinedFolder::removeLeftover(const std::string& name) const {
    checkEntryName(name);
    struct stat status {};
    if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throw systemError(errno, "Could not look at " + pathOf(name));
    }
    // The link count is left out for folders, where a count above one is normal.
    const bool plainFile = S_ISREG(status.st_mode) && status.st_nlink == 1;
    if (!plainFile && !S_ISDIR(status.st_mode)) {
        throw Refused(obstacle(name) +
                      ". It was not made here: it is left as it is, and nothing is written through it.");
    }
    removeAll(name);
}

bool ConfinedFolder::removeAll(const std::string& name) const {
    checkEntryName(name);
    return removeTree(fd, name, pathOf(name));
}

void ConfinedFolder::move(const std::string& name, const ConfinedFolder& target, const std::string& newName) const {
    checkEntryName(name);
    checkEntryName(newName);
    int error = 0;
    // The check and the move are one step here, so an entry that appears at `newName` in the
    // meantime is not lost.
    if (::renameat2(fd, name.c_str(), target.fd, newName.c_str(), RENAME_NOREPLACE) != 0) {
        error = errno;
        // EINVAL also comes from moving a folder into itself; the plain rename below then fails
        // with the same error, which is raised.
        if (error == EINVAL || error == ENOSYS) {
            // A file system without the no-replace rename: the look and the move are apart, as for any other tool.
            error = target.has(newName) ? EEXIST : 0;
            if (!error && ::renameat(fd, name.c_str(), target.fd, newName.c_str()) != 0) {
                error = errno;
            }
        }
    }
    // Reached from both ways of moving: the system's own answer, or the look made in its place.
    if (error == EEXIST) {
        throw Refused(target.obstacle(newName) + "; " + pathOf(name) + " is not moved over it.");
    }
    if (error) {
        throw systemError(error, "Could not move " + pathOf(name) + " to " + target.pathOf(newName));
    }
    ::fsync(target.fd);
    // A move between two folders changes both, so the source is flushed as well; within one folder
    // a single flush covers it.
    if (target.fd != fd) {
        ::fsync(fd);
    }
}
