#include "core/FileSystemInterface.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ConfinedFolder.h"
#include "core/DescriptorStream.h"
#include "core/Logger.h"
#include "core/ReadableFile.h"
#include "core/WriteAll.h"

namespace fs = std::filesystem;

namespace {

// Fills an open file; gives 0 or the errno value of the failure.
using ContentWriter = std::function<int(int fd)>;

// Whether the permissions of what the path names let the process change it (a file's content, a folder's entries);
// gives 0 or the errno value of the refusal. A privileged user passes access(2) whatever the mode, so the mode bits
// are read as well: something no one may write, or something whose owner has taken away their own write permission,
// counts as read-only for everyone.
int writePermission(const fs::path& path, const struct stat& status) {
    if (::access(path.c_str(), W_OK) != 0) {
        return errno;
    }
    const mode_t mode = status.st_mode;
    if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || (status.st_uid == ::geteuid() && (mode & S_IWUSR) == 0)) {
        return EACCES;
    }
    return 0;
}

std::error_code systemCode(int error) {
    return std::error_code(error, std::generic_category());
}

WriteResult failure(int error) {
    return WriteResult::failure(systemCode(error));
}

// What stands at a file's name that is no regular file (a pipe, a device, a socket) is neither written into nor
// replaced.
WriteResult notAFile(mode_t mode) {
    const char* kind = S_ISFIFO(mode) ? "a pipe" : S_ISCHR(mode) || S_ISBLK(mode) ? "a device" : "a socket";
    return WriteResult::refusal(std::string("it is ") + kind + ", not a regular file, so nothing is written into it");
}

// A descriptor closed when it goes.
struct OwnedDescriptor {
    int fd;
    ~OwnedDescriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// The regular file opened for reading, or -1 with the answer set. Opened without waiting, so that a source that
// turned into a pipe since it was looked at does not hold the caller until a writer came.
int openRegularForReading(const std::string& path, WriteResult& answer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        answer = failure(errno);
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
        answer = failure(errno);
    } else if (S_ISDIR(status.st_mode)) {
        answer = failure(EISDIR);
    } else if (!S_ISREG(status.st_mode)) {
        answer = notAFile(status.st_mode);
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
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
    return isALink(path) + ", which cannot be followed (" + systemCode(error).message() + ")";
}

// Runs a write in the folder of the file the path names, opened as ConfinedFolder, and gives its answer. What the
// folder refuses (ConfinedFolder::Refused) is a refusal, what the system refuses (std::system_error) a failure.
WriteResult inFolderOf(const std::string& path,
                       const std::function<WriteResult(const ConfinedFolder& folder, const std::string& name)>& write) {
    const fs::path target(path);
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") {
        return failure(EISDIR);
    }
    const fs::path parent = target.parent_path();
    try {
        return write(ConfinedFolder(parent.empty() ? std::string(".") : parent.string()), name);
    } catch (const ConfinedFolder::Refused& refused) {
        return WriteResult::refusal(refused.what());
    } catch (const std::system_error& error) {
        return WriteResult::failure(error.code());
    } catch (const std::invalid_argument&) {
        return failure(EINVAL); // a name no folder entry can have
    }
}

// Replaces the target's content atomically (see ConfinedFolder::replaceFile), with the rules of the write door: a
// folder or anything that is not a regular file is not replaced, nor a file made read-only; a replaced file keeps
// its permissions and, where the process may keep it, its owner. The temporary file is created owner-only unless it
// will end with the usual permissions of a new file, so content meant to be private is never readable by others, not
// even for a moment.
WriteResult replaceFile(const std::string& targetPath, FileSystemInterface::Access access, std::optional<mode_t> mode,
                        const ContentWriter& fill) {
    return inFolderOf(targetPath, [&](const ConfinedFolder& folder, const std::string& name) {
        const std::optional<struct stat> existing = folder.statusOf(name);
        const bool replacing = existing && S_ISREG(existing->st_mode);
        if (existing && S_ISDIR(existing->st_mode)) {
            return failure(EISDIR);
        }
        if (existing && !S_ISREG(existing->st_mode) && !S_ISLNK(existing->st_mode)) {
            // Whoever made a pipe or a device of the document's name, it is neither written into nor replaced.
            // Should a regular file turn into one after this look, the folder's rename refuses it, still unopened.
            return notAFile(existing->st_mode);
        }
        // The atomic replace renames over the file and so needs only the folder's permission: without this look, a
        // file the user made read-only would be replaced all the same.
        if (replacing) {
            if (const int refused = writePermission(fs::path(targetPath), *existing)) {
                return failure(refused);
            }
        }
        if (access == FileSystemInterface::Access::OwnerOnly) {
            mode = 0600;
        } else if (!mode && replacing) {
            mode = existing->st_mode & 0777;
        }
        // A link at the name is refused here, before anything is written.
        folder.replaceFile(
            name,
            [&](int fd) {
                if (mode && *mode != 0600 && ::fchmod(fd, *mode) != 0) {
                    return errno;
                }
                if (replacing && (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid())) {
                    if (::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
                        // Without the right to keep the old owner, the new file is simply ours.
                    }
                }
                return fill(fd);
            },
            mode ? 0600 : 0666);
        return WriteResult();
    });
}

// Makes a new file at the path, so that nothing at its name is followed or replaced.
WriteResult createNewFile(const std::string& path, mode_t mode, const ContentWriter& fill) {
    return inFolderOf(path, [&](const ConfinedFolder& folder, const std::string& name) {
        folder.createFile(name, fill, mode);
        return WriteResult();
    });
}

// An input stream on the regular file the path names, opened without waiting on anything else; none when refused,
// with the reason in `refusal`. The stream reads the very file just checked, through a copy of its descriptor.
std::unique_ptr<std::istream> openForReading(const std::string& path, std::string* refusal) {
    const ReadableFile file(path);
    const int descriptor = file.isOpen() ? ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0) : -1;
    if (descriptor < 0) {
        if (refusal != nullptr) {
            *refusal = file.isOpen() ? path + " could not be read: " + std::strerror(errno) : file.refusal();
        }
        return nullptr;
    }
    return std::make_unique<DescriptorStream>(descriptor);
}

std::string formatLocal(FileSystemInterface::TimePoint time, const char* pattern) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch());
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    if (::localtime_r(&whole, &local) == nullptr) {
        return {};
    }
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, pattern, &local);
    return std::string(text, length);
}

} // namespace

// --- Paths and names

std::string FileSystemInterface::getFileExtension(const std::string& path) const {
    return fs::path(path).extension().string();
}

std::string FileSystemInterface::getFileName(const std::string& path) const {
    return fs::path(path).stem().string();
}

std::string FileSystemInterface::getParentPath(const std::string& path) const {
    return fs::path(path).parent_path().string();
}

std::string FileSystemInterface::getDirectoryPath(const std::string& path) const {
    const fs::file_status status = fs::status(path);
    if (!fs::exists(status)) {
        return getFileExtension(path).empty() ? path : getParentPath(path);
    }
    if (fs::is_regular_file(status)) {
        return getParentPath(path);
    }
    return path;
}

std::string FileSystemInterface::normalizePath(std::string path) const {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string FileSystemInterface::joinPaths(std::vector<std::string> pieces) const {
    fs::path joined;
    for (const std::string& piece : pieces) {
        joined /= piece;
    }
    return normalizePath(joined.string());
}

std::string FileSystemInterface::relativizeToProject(const std::string& path, const std::string& projectFolder) const {
    if (path.empty() || projectFolder.empty()) {
        return path;
    }
    const fs::path given(path);
    if (!given.has_root_directory()) {
        return path;
    }
    std::error_code error;
    const fs::path canonicalPath = fs::weakly_canonical(given, error);
    if (error) {
        return path;
    }
    const fs::path canonicalFolder = fs::weakly_canonical(fs::path(projectFolder), error);
    if (error) {
        return path;
    }
    const std::string relative = canonicalPath.lexically_relative(canonicalFolder).string();
    // Compared as text on purpose: a first folder named "..data" counts as outside as well.
    if (relative.empty() || relative.rfind("..", 0) == 0) {
        return path;
    }
    return normalizePath(relative);
}

std::string FileSystemInterface::resolveFromProject(const std::string& path, const std::string& projectFolder) const {
    if (path.empty()) {
        return path;
    }
    if (!fs::path(path).has_root_directory() && !projectFolder.empty()) {
        return joinPaths({projectFolder, path});
    }
    return path;
}

std::string FileSystemInterface::resolvedPath(const std::string& path) const {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(path), error);
    if (error) {
        return fs::path(path).lexically_normal().string();
    }
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal().string() : resolved.string();
}

bool FileSystemInterface::liesInside(const std::string& path, const std::string& folder) const {
    const auto resolve = [](const std::string& text) -> std::optional<fs::path> {
        std::error_code error;
        const fs::path absolute = fs::absolute(fs::path(text), error);
        if (text.empty() || error) {
            return std::nullopt;
        }
        fs::path resolved = fs::weakly_canonical(absolute, error);
        if (error) {
            return std::nullopt;
        }
        return resolved;
    };
    const std::optional<fs::path> inner = resolve(path);
    const std::optional<fs::path> outer = resolve(folder);
    if (!inner || !outer) {
        return false;
    }
    const fs::path relative = inner->lexically_relative(*outer);
    return !relative.empty() && *relative.begin() != "..";
}

// --- Queries

bool FileSystemInterface::pathExists(const std::string& path) const {
    return fs::exists(fs::path(path));
}

bool FileSystemInterface::entryExists(const std::string& path) const {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

bool FileSystemInterface::isLink(const std::string& path) const {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::optional<std::string> FileSystemInterface::followLinks(const std::string& path, std::string* refusal) const {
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

std::string FileSystemInterface::whyNotAFolder(const std::string& path) const {
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) {
        const int error = errno;
        return error == ENOENT ? std::string() : "cannot be looked at (" + systemCode(error).message() + ")";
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

bool FileSystemInterface::mayWrite(const std::string& path) const {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && writePermission(fs::path(path), status) == 0;
}

FileSystemInterface::TimePoint FileSystemInterface::getFileModificationTime(const std::string& path) const {
    const fs::file_time_type written = fs::last_write_time(fs::path(path));
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::file_clock::to_sys(written));
}

std::int64_t FileSystemInterface::getFileSize(const std::string& path) const {
    return ReadableFile(path).size();
}

std::optional<FileSystemInterface::FileStamp> FileSystemInterface::getFileStamp(const std::string& path) const {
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
        TimePoint(std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec));
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.regular = S_ISREG(info.st_mode);
    return stamp;
}

// --- Folders and files

bool FileSystemInterface::createDirectory(const std::string& path) const {
    if (pathExists(path)) {
        return false;
    }
    return fs::create_directories(fs::path(path));
}

bool FileSystemInterface::deleteRecursively(const std::string& path) const {
    try {
        const fs::file_status status = fs::status(path);
        if (!fs::exists(status)) {
            ostrel::log << ostrel::DEBUG << "Path does not exist: " << path << std::endl;
            return false;
        }
        if (fs::is_directory(status)) {
            fs::remove_all(path);
        } else if (fs::is_regular_file(status)) {
            fs::remove(path);
        }
        return true;
    } catch (const fs::filesystem_error&) {
        ostrel::log << ostrel::ERROR << "Error deleting path: " << path << std::endl;
        return false;
    }
}

bool FileSystemInterface::renameFile(const std::string& currentPath, const std::string& newPath) const {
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

void FileSystemInterface::restrictToOwner(const std::string& path) const {
    // A link at the name is not followed: what it leads to is no file of ours to change.
    if (::fchmodat(AT_FDCWD, path.c_str(), 0600, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        struct stat status {};
        const bool link = ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
        ostrel::log << ostrel::WARNING << "Could not restrict permissions on " << path << ": "
                    << (link ? std::string("it is a link, which is not followed") : systemCode(error).message())
                    << std::endl;
    }
}

std::vector<std::string> FileSystemInterface::listFiles(const std::string& folder, const std::string& extension) const {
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
            ostrel::log << ostrel::WARNING << "Skipping " << entry.path().string() << ": " << statusError.message()
                        << std::endl;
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

// --- Contents

std::string FileSystemInterface::readFile(const std::string& path) const {
    ReadableFile file(path);
    std::string text;
    if (!file.readAll(text)) {
        throw std::runtime_error("Failed to open file: " + file.refusal());
    }
    return text;
}

std::vector<std::uint8_t> FileSystemInterface::readBinFile(const std::string& path) const {
    ReadableFile file(path);
    std::vector<std::uint8_t> bytes;
    if (!file.readAll(bytes)) {
        throw std::runtime_error("Failed to open file: " + file.refusal());
    }
    return bytes;
}

std::unique_ptr<std::istream> FileSystemInterface::getFileStream(const std::string& path, std::string* refusal) const {
    return openForReading(path, refusal);
}

// --- Writes

WriteResult FileSystemInterface::writeFile(const std::string& path, std::span<const char> bytes, Access access) const {
    ostrel::log << ostrel::DEBUG << "Writing to:" << path << std::endl;
    const WriteResult result =
        replaceFile(path, access, std::nullopt, [bytes](int fd) { return writeAll(fd, bytes.data(), bytes.size()); });
    if (!result.ok()) {
        ostrel::log << ostrel::DEBUG << "Error writing file:" << path << ": " << result.reason() << std::endl;
    }
    return result;
}

WriteResult FileSystemInterface::copyFile(const std::string& sourcePath, const std::string& targetPath,
                                          Access access) const {
    const WriteResult result = [&] {
        struct stat source {};
        if (::stat(sourcePath.c_str(), &source) != 0) {
            return failure(errno);
        }
        if (S_ISDIR(source.st_mode)) {
            return WriteResult(); // folders are not copied
        }
        if (!S_ISREG(source.st_mode)) {
            return failure(ENOTSUP);
        }
        WriteResult refused;
        const OwnedDescriptor from{openRegularForReading(sourcePath, refused)};
        if (from.fd < 0) {
            return refused;
        }
        return replaceFile(targetPath, access, static_cast<mode_t>(source.st_mode & 0777),
                           [&from](int to) { return copyAll(from.fd, to); });
    }();
    if (!result.ok()) {
        ostrel::log << ostrel::ERROR << "Error copying file from " << sourcePath << " to " << targetPath << ": "
                    << result.reason() << std::endl;
    }
    return result;
}

WriteResult FileSystemInterface::createFile(const std::string& path, std::span<const char> bytes, Access access) const {
    ostrel::log << ostrel::DEBUG << "Creating:" << path << std::endl;
    return createNewFile(path, access == Access::OwnerOnly ? 0600 : 0666,
                         [bytes](int fd) { return writeAll(fd, bytes.data(), bytes.size()); });
}

WriteResult FileSystemInterface::createCopy(const std::string& sourcePath, const std::string& targetPath) const {
    WriteResult refused;
    const OwnedDescriptor from{openRegularForReading(sourcePath, refused)};
    if (from.fd < 0) {
        return refused;
    }
    struct stat source {};
    const mode_t mode = ::fstat(from.fd, &source) == 0 ? (source.st_mode & 0777) : 0666;
    return createNewFile(targetPath, 0600, [&from, mode](int to) {
        if (::fchmod(to, mode) != 0) {
            return errno;
        }
        return copyAll(from.fd, to);
    });
}

WriteResult FileSystemInterface::openForWriting(const std::string& path, bool replace, int& fd) const {
    fd = -1;
    return inFolderOf(path, [&](const ConfinedFolder& folder, const std::string& name) {
        fd = folder.openFileForWriting(name, replace);
        return WriteResult();
    });
}

// --- Places and time

std::string FileSystemInterface::getExePath() const {
    char target[4096];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    if (length < 0) {
        throw std::runtime_error("Failed to get executable path");
    }
    return fs::path(std::string(target, static_cast<std::size_t>(length))).parent_path().string();
}

std::string FileSystemInterface::getConfigPath(const std::string& applicationName) const {
    fs::path folder;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (configHome != nullptr && *configHome != '\0') {
        folder = fs::path(configHome) / applicationName;
    } else if (home != nullptr) {
        folder = fs::path(home) / ".config" / applicationName;
    } else {
        ostrel::log << ostrel::WARNING
                    << "No per-user config location in the environment; falling back to the executable directory"
                    << std::endl;
        return getExePath();
    }
    try {
        // Also fails when the name exists as something other than a folder, which could not hold the settings.
        fs::create_directories(folder);
    } catch (const std::exception& error) {
        ostrel::log << ostrel::ERROR << "Could not create config directory " << folder.string() << ": " << error.what()
                    << std::endl;
        return getExePath();
    }
    return folder.string();
}

std::string FileSystemInterface::formatDate(TimePoint time) const {
    return formatLocal(time, "%d/%m/%Y");
}

std::string FileSystemInterface::formatTime(TimePoint time) const {
    return formatLocal(time, "%H:%M:%S");
}
