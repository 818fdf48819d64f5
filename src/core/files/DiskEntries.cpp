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

namespace {

std::string systemWords(int error) {
    return ostrel::system_error_text::reasonOf(error);
}

// "is a link to <target>", or "is a link" when where it leads cannot be read: words that follow the link's path.
std::string isALink(const std::string& path) {
    std::error_code unread;
    const std::string target = fs::read_symlink(fs::path(path), unread).string();
    return unread ? std::string("is a link") : "is a link to " + target;
}

// Why the links at the path cannot be followed to their end, given the errno value of the attempt.
std::string whyUnfollowed(const std::string& path, int error) {
    if (error == ELOOP) {
        return "is a link that leads round in a loop";
    }
    if (error == ENOENT || error == ENOTDIR) {
        return isALink(path) + ", which leads nowhere";
    }
    return isALink(path) + ", which cannot be followed (" + systemWords(error) + ")";
}

} // namespace

// --- Looks at a path

bool DiskEntries::pathExists(const std::string& path) const {
    return fs::exists(fs::path(path));
}

bool DiskEntries::entryExists(const std::string& path) const {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

bool DiskEntries::isLink(const std::string& path) const {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool DiskEntries::isFolder(const std::string& path) const {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool DiskEntries::isMissing(const std::string& path) const {
    struct stat status {};
    return ::stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool DiskEntries::sameEntry(const std::string& first, const std::string& second) const {
    struct stat one {};
    struct stat other {};
    return ::stat(first.c_str(), &one) == 0 && ::stat(second.c_str(), &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

std::optional<std::string> DiskEntries::followLinks(const std::string& path, std::string* refusal) const {
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0 || !S_ISLNK(own.st_mode)) {
        return path;
    }
    std::unique_ptr<char, decltype(&std::free)> reached(::realpath(path.c_str(), nullptr), &std::free);
    if (!reached) {
        const int error = errno;
        if (refusal != nullptr) {
            *refusal = path + " " + whyUnfollowed(path, error);
        }
        return std::nullopt;
    }
    return std::string(reached.get());
}

std::string DiskEntries::whyNotAFolder(const std::string& path) const {
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) {
        const int error = errno;
        return error == ENOENT ? std::string() : "cannot be looked at (" + systemWords(error) + ")";
    }
    if (S_ISDIR(own.st_mode)) {
        return {};
    }
    if (!S_ISLNK(own.st_mode)) {
        return S_ISREG(own.st_mode) ? "is a file, not a folder" : "is not a folder";
    }
    struct stat reached {};
    if (::stat(path.c_str(), &reached) != 0) {
        return whyUnfollowed(path, errno);
    }
    if (S_ISDIR(reached.st_mode)) {
        return {};
    }
    return isALink(path) + (S_ISREG(reached.st_mode) ? ", a file, not a folder" : ", not a folder");
}

std::string DiskEntries::getDirectoryPath(const std::string& path) const {
    const PathText text;
    const fs::file_status status = fs::status(path);
    if (!fs::exists(status)) {
        return text.getFileExtension(path).empty() ? path : text.getParentPath(path);
    }
    if (fs::is_regular_file(status)) {
        return text.getParentPath(path);
    }
    return path;
}

FileTimePoint DiskEntries::getFileModificationTime(const std::string& path) const {
    const fs::file_time_type written = fs::last_write_time(fs::path(path));
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::file_clock::to_sys(written));
}

std::optional<DiskEntries::FileStamp> DiskEntries::getFileStamp(const std::string& path) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return std::nullopt;
        }
        throw fs::filesystem_error("Cannot read the status", fs::path(path),
                                   std::error_code(error, std::generic_category()));
    }
    FileStamp stamp;
    stamp.modified =
        FileTimePoint(std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec));
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.regular = S_ISREG(info.st_mode);
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    return stamp;
}

// --- Folders and entries

bool DiskEntries::createDirectory(const std::string& path) const {
    if (pathExists(path)) {
        return false;
    }
    return fs::create_directories(fs::path(path));
}

bool DiskEntries::deleteRecursively(const std::string& path, std::string* reason) const {
    try {
        // The entry itself, not where a link leads: a link goes, whatever it points at, and so does one leading
        // nowhere.
        const fs::file_status status = fs::symlink_status(path);
        if (!fs::exists(status)) {
            ostrel::log << ostrel::DEBUG << "Path does not exist: " << path << std::endl;
            return false;
        }
        if (fs::is_directory(status)) {
            fs::remove_all(path);
            return true;
        }
        // A file, a link, and also a pipe, a socket or a device that took a file's name: removing the name never
        // opens what it names.
        if (!fs::remove(path)) {
            ostrel::log << ostrel::DEBUG << "Path does not exist: " << path << std::endl;
            return false;
        }
        return true;
    } catch (const fs::filesystem_error& error) {
        // The system's words: the user is told why the file stays.
        const std::string why = ostrel::system_error_text::reasonOf(error.code());
        ostrel::log << ostrel::ERROR << "Error deleting path: " << path << ": " << why << std::endl;
        if (reason != nullptr) {
            *reason = why;
        }
        return false;
    }
}

bool DiskEntries::renameFile(const std::string& currentPath, const std::string& newPath) const {
    if (pathExists(newPath)) {
        return false;
    }
    // The check above answers the common case; the kernel's no-replace rename closes the gap between check and move.
    if (::renameat2(AT_FDCWD, currentPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EINVAL || errno == ENOSYS) {
        std::error_code error;
        fs::rename(currentPath, newPath, error);
        return !error;
    }
    return false;
}

void DiskEntries::restrictToOwner(const std::string& path) const {
    // A link at the name is not followed: what it leads to is no file of ours to change.
    if (::fchmodat(AT_FDCWD, path.c_str(), 0600, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        ostrel::log << ostrel::WARNING << "Could not restrict permissions on " << path << ": "
                    << (isLink(path) ? std::string("it is a link, which is not followed") : systemWords(error))
                    << std::endl;
    }
}

std::vector<std::string> DiskEntries::listFiles(const std::string& folder, const std::string& extension) const {
    if (!pathExists(folder)) {
        createDirectory(folder);
    }
    std::vector<std::string> stems;
    const std::string wanted = "." + extension;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder))) {
        std::error_code statusError;
        const bool regular = entry.is_regular_file(statusError);
        if (statusError) {
            // A looping or unreadable link must not make the whole folder unreadable.
            ostrel::log << ostrel::WARNING << "Skipping " << entry.path().string() << ": "
                        << ostrel::system_error_text::reasonOf(statusError) << std::endl;
            continue;
        }
        if (!regular) {
            continue;
        }
        const fs::path fileExtension = entry.path().extension();
        ostrel::log << ostrel::DEBUG << fileExtension << std::endl;
        ostrel::log << ostrel::DEBUG << extension << std::endl;
        if (extension.empty() || fileExtension.string() == wanted) {
            stems.push_back(entry.path().stem().string());
        }
    }
    return stems;
}
