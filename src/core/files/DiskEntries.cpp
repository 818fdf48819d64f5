/*
 * Looks at paths and makes, removes, renames and lists entries, through POSIX calls where errno or
 * the link itself matters and through std::filesystem elsewhere. The plain looks turn an error
 * into a bool or into words, whereas the other jobs catch filesystem_error, or build one from
 * errno, and return it as an EntryResult. Nothing is kept between calls, so an answer may be out
 * of date by the time it is used. Whether a function uses stat or lstat decides if it sees a
 * link's target or the link, and changing one for the other changes its answer.
 */
#include "core/files/DiskEntries.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Logger.h"
#include "core/SystemErrorText.h"
#include "core/files/PathText.h"

namespace fs = std::filesystem;

namespace ostrel::disk_entries {

namespace {

std::string systemWords(int error) {
    return ostrel::system_error_text::reasonOf(error);
}

std::error_code codeOf(int error) {
    return {error, std::generic_category()};
}

// "is a link to <target>", or "is a link" when where it leads cannot be read: words that follow the link's path.
std::string isALink(const std::string& path) {
    // The overload with an error code is used because these words often explain a failure already
    // met, and a throw here would hide it.
    std::error_code unread;
    const std::string target = fs::read_symlink(fs::path(path), unread).string();
    return unread ? std::string("is a link") : "is a link to " + target;
}

// Why the links at the path cannot be followed to their end, given the errno value of the attempt.
std::string whyUnfollowed(const std::string& path, int error) {
    // A loop is told first and without a target, since the link's next step would not explain it.
    if (error == ELOOP) {
        return "is a link that leads round in a loop";
    }
    if (error == ENOENT || error == ENOTDIR) {
        return isALink(path) + ", which leads nowhere";
    }
    return isALink(path) + ", which cannot be followed (" + systemWords(error) + ")";
}

} // namespace

FileStamp stampOf(const struct stat& info) {
    FileStamp stamp;
    // Both parts of the time are kept, as whole seconds would make two writes within one second
    // look alike: 5 s and 250 ns become 5000000250 ns.
    stamp.modified =
        FileTimePoint(std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec));
    stamp.statusChanged =
        FileTimePoint(std::chrono::seconds(info.st_ctim.tv_sec) + std::chrono::nanoseconds(info.st_ctim.tv_nsec));
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.regular = S_ISREG(info.st_mode);
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    return stamp;
}

// --- Looks that answer whatever they find

bool entryExists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

bool isLink(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool isFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isMissing(const std::string& path) {
    struct stat status {};
    // errno is read only once stat has failed. As stat follows links, a link that leads nowhere
    // counts as missing here, though entryExists finds it.
    return ::stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool sameEntry(const std::string& first, const std::string& second) {
    struct stat one {};
    struct stat other {};
    // An inode number is unique only within its device, so both are compared. Two hard links to
    // one file are the same entry by this test.
    return ::stat(first.c_str(), &one) == 0 && ::stat(second.c_str(), &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

std::string whyNotAFolder(const std::string& path) {
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) {
        // ENOENT means a free place, which is no obstacle. ENOTDIR is reported: with a file at
        // "/p/a", no folder can be made at "/p/a/b".
        const int error = errno;
        return error == ENOENT ? std::string() : "cannot be looked at (" + systemWords(error) + ")";
    }
    if (S_ISDIR(own.st_mode)) {
        return {};
    }
    if (!S_ISLNK(own.st_mode)) {
        return S_ISREG(own.st_mode) ? "is a file, not a folder" : "is not a folder";
    }
    // Only a link gets this far, so a second look, now following it, tells whether it ends at a
    // folder.
    struct stat reached {};
    if (::stat(path.c_str(), &reached) != 0) {
        return whyUnfollowed(path, errno);
    }
    if (S_ISDIR(reached.st_mode)) {
        return {};
    }
    return isALink(path) + (S_ISREG(reached.st_mode) ? ", a file, not a folder" : ", not a folder");
}

// --- Looks that fail when the system does not tell

EntryResult pathExists(const std::string& path, bool& exists) {
    exists = false;
    try {
        // This follows links, so one that leads nowhere gives false, while a loop throws and
        // becomes a failure.
        exists = fs::exists(fs::path(path));
    } catch (const fs::filesystem_error& error) {
        return EntryResult::failure(error);
    }
    return {};
}

EntryResult followLinks(const std::string& path, std::string& target) {
    target = path;
    struct stat own {};
    // Only a link needs resolving. For anything else, and when lstat fails, the answer is done
    // with the path exactly as given, not made absolute.
    if (::lstat(path.c_str(), &own) != 0 || !S_ISLNK(own.st_mode)) {
        return {};
    }
    // Given a null buffer, realpath allocates the result with malloc, so it must be released with
    // free, not delete.
    std::unique_ptr<char, decltype(&std::free)> reached(::realpath(path.c_str(), nullptr), &std::free);
    if (!reached) {
        // Kept before the words are built, because the calls that build them may change errno.
        const int error = errno;
        return EntryResult::refusal(path + " " + whyUnfollowed(path, error));
    }
    target = reached.get();
    return {};
}

EntryResult getDirectoryPath(const std::string& path, std::string& folder) {
    folder = path;
    try {
        const fs::file_status status = fs::status(path);
        if (!fs::exists(status)) {
            // Nothing on disk tells what a missing path was meant to be, so its extension decides:
            // a missing "/p/circuit.txt" gives its parent "/p", a missing "/p/circuit" gives
            // itself.
            if (!path_text::getFileExtension(path).empty()) {
                folder = path_text::getParentPath(path);
            }
        } else if (fs::is_regular_file(status)) {
            folder = path_text::getParentPath(path);
        }
    } catch (const fs::filesystem_error& error) {
        return EntryResult::failure(error);
    }
    return {};
}

EntryResult getFileModificationTime(const std::string& path, FileTimePoint& time) {
    try {
        const fs::file_time_type written = fs::last_write_time(fs::path(path));
        // The file clock may count from another epoch than the system clock, so the time is
        // converted before it is stored.
        time = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::file_clock::to_sys(written));
    } catch (const fs::filesystem_error& error) {
        return EntryResult::failure(error);
    }
    return {};
}

EntryResult getFileStamp(const std::string& path, std::optional<FileStamp>& stamp) {
    // Cleared first, so that a missing file and a failure both leave no stamp from an earlier
    // call.
    stamp.reset();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return {};
        }
        return EntryResult::failure(fs::filesystem_error("Cannot read the status", fs::path(path), codeOf(error)));
    }
    stamp = stampOf(info);
    return {};
}

EntryResult getOpenFileStamp(int fd, FileStamp& stamp) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        return EntryResult::failure(fs::filesystem_error("Cannot read the status of an open file", codeOf(error)));
    }
    stamp = stampOf(info);
    return {};
}

// --- Folders and entries

EntryResult createDirectory(const std::string& path) {
    bool exists = false;
    if (EntryResult looked = pathExists(path, exists); !looked.ok()) {
        return looked;
    }
    if (exists) {
        return EntryResult::refusal(path + " is there already");
    }
    try {
        fs::create_directories(fs::path(path));
    } catch (const fs::filesystem_error& error) {
        return EntryResult::failure(error);
    }
    return {};
}

EntryResult deleteRecursively(const std::string& path) {
    // Two ways lead to this answer: nothing found by the look, or an entry that was gone by the
    // time remove ran.
    const EntryResult nothingThere = EntryResult::refusal(path + " is not there");
    try {
        // The entry itself, not where a link leads: a link goes, whatever it points at, and so does one leading
        // nowhere.
        const fs::file_status status = fs::symlink_status(path);
        if (!fs::exists(status)) {
            return nothingThere;
        }
        if (fs::is_directory(status)) {
            fs::remove_all(path);
            return {};
        }
        // A file, a link, and also a pipe, a socket or a device that took a file's name: removing the name never
        // opens what it names.
        return fs::remove(path) ? EntryResult() : nothingThere;
    } catch (const fs::filesystem_error& error) {
        return EntryResult::failure(error);
    }
}

EntryResult renameFile(const std::string& currentPath, const std::string& newPath) {
    bool taken = false;
    if (EntryResult looked = pathExists(newPath, taken); !looked.ok()) {
        return looked;
    }
    if (taken) {
        return EntryResult::refusal(newPath + " is there already");
    }
    // The check above answers the common case; the kernel's no-replace rename closes the gap between check and move.
    if (::renameat2(AT_FDCWD, currentPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    std::error_code error = codeOf(errno);
    // These two mean that the file system or the kernel may not know the no-replace flag, so a
    // plain rename is tried. That one can replace a file, which is why the check at the top must
    // stay. EINVAL also comes from moving a folder into itself, and the plain rename then fails as
    // well. A name taken since the check gives EEXIST, which skips this and is returned as a
    // failure.
    if (error.value() == EINVAL || error.value() == ENOSYS) {
        error.clear();
        fs::rename(currentPath, newPath, error);
        if (!error) {
            return {};
        }
    }
    return EntryResult::failure(fs::filesystem_error("cannot rename", fs::path(currentPath), fs::path(newPath), error));
}

EntryResult restrictToOwner(const std::string& path) {
    // A link at the name is not followed: what it leads to is no file of ours to change.
    if (::fchmodat(AT_FDCWD, path.c_str(), 0600, AT_SYMLINK_NOFOLLOW) == 0) {
        return {};
    }
    // Saved before isLink, whose own lstat may overwrite errno.
    const int error = errno;
    if (isLink(path)) {
        return EntryResult::refusal("it is a link, which is not followed");
    }
    return EntryResult::failure(fs::filesystem_error("cannot set permissions", fs::path(path), codeOf(error)));
}

namespace {

// The stems of the entries directly in the folder with the extension that `wanted` takes, by their status (links
// followed); an entry whose status cannot be read is skipped with a WARNING.
template <typename Wanted>
EntryResult listEntries(const std::string& folder, const std::string& extension, std::vector<std::string>& stems,
                        Wanted wanted) {
    stems.clear();
    const std::string dotted = "." + extension;
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder))) {
            std::error_code statusError;
            const fs::file_status status = entry.status(statusError);
            if (statusError) {
                // A looping or unreadable link must not make the whole folder unreadable.
                ostrel::log << ostrel::WARNING << "Skipping " << entry.path().string() << ": "
                            << ostrel::system_error_text::reasonOf(statusError) << std::endl;
                continue;
            }
            // The extension is the part from the last dot and must match in case: for "gz",
            // "a.tar.gz" is listed as "a.tar" and "a.GZ" is not. A name such as ".gz" has no
            // extension and is listed only when none is asked for.
            if (wanted(status) && (extension.empty() || entry.path().extension().string() == dotted)) {
                stems.push_back(entry.path().stem().string());
            }
        }
    } catch (const fs::filesystem_error& error) {
        // The iteration can fail midway, so the stems gathered so far are dropped and a partial
        // list is not taken for a whole one.
        stems.clear();
        return EntryResult::failure(error);
    }
    return {};
}

} // namespace

EntryResult listFiles(const std::string& folder, const std::string& extension, std::vector<std::string>& stems) {
    // A folder that is there already makes createDirectory refuse, which is the usual case, so
    // only a failure stops here. If a file stands at the path, that refusal passes too and opening
    // the directory then fails.
    if (const EntryResult made = createDirectory(folder); made.failed()) {
        stems.clear();
        return made;
    }
    return listEntries(folder, extension, stems,
                       [](const fs::file_status& status) { return fs::is_regular_file(status); });
}

EntryResult listDocuments(const std::string& folder, const std::string& extension, std::vector<std::string>& stems) {
    // Existence is asked as well, because a status of not found is also not a directory and would
    // otherwise pass.
    return listEntries(folder, extension, stems,
                       [](const fs::file_status& status) { return fs::exists(status) && !fs::is_directory(status); });
}

} // namespace ostrel::disk_entries
