#include "core/FileSystemInterface.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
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
#include "core/Logger.h"
#include "core/ReadableFile.h"

namespace fs = std::filesystem;

namespace {

// Fills an open file; gives 0 or the errno value of the failure.
using ContentWriter = std::function<int(int fd)>;

int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int copyAll(int from, int to) {
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        if (const int error = writeAll(to, buffer.data(), static_cast<std::size_t>(got))) {
            return error;
        }
    }
}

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

class NotAFileCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "not a file"; }
    std::string message(int value) const override {
        switch (static_cast<FileSystemInterface::NotAFile>(value)) {
        case FileSystemInterface::NotAFile::Pipe:
            return "it is a pipe, not a regular file, so nothing is written into it";
        case FileSystemInterface::NotAFile::Device:
            return "it is a device, not a regular file, so nothing is written into it";
        case FileSystemInterface::NotAFile::Socket:
            return "it is a socket, not a regular file, so nothing is written into it";
        }
        return "it is not a regular file, so nothing is written into it";
    }
};

std::error_code notAFile(mode_t mode) {
    using NotAFile = FileSystemInterface::NotAFile;
    const NotAFile kind = S_ISFIFO(mode)                   ? NotAFile::Pipe
                          : S_ISCHR(mode) || S_ISBLK(mode) ? NotAFile::Device
                                                           : NotAFile::Socket;
    return std::error_code(static_cast<int>(kind), FileSystemInterface::notAFileCategory());
}

// The regular file opened for reading; -1 with the reason set otherwise. Opened without waiting, so that a source
// that turned into a pipe since it was looked at does not hold the caller until a writer came.
int openRegularForReading(const std::string& path, std::error_code& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = systemCode(errno);
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
        reason = systemCode(errno);
    } else if (S_ISDIR(status.st_mode)) {
        reason = systemCode(EISDIR);
    } else if (!S_ISREG(status.st_mode)) {
        reason = notAFile(status.st_mode);
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

// Makes a new file at the path with ConfinedFolder, so that nothing at its name is followed or replaced; gives the
// system's reason for a failure other than such a refusal, which is raised.
std::error_code createNewFile(const std::string& path, mode_t mode, const ContentWriter& fill) {
    const fs::path target(path);
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") {
        return systemCode(EISDIR);
    }
    const fs::path parent = target.parent_path();
    try {
        ConfinedFolder(parent.empty() ? std::string(".") : parent.string()).createFile(name, fill, mode);
    } catch (const std::system_error& error) {
        return error.code();
    }
    return {};
}

// Replaces the target's content atomically: the content goes to a temporary file in the target's folder, is
// flushed, and the temporary file is renamed over the target. Gives nothing or the reason of the first failure; on
// failure the target is untouched and the temporary file is gone.
//
// Nothing at the target's name is followed: a symbolic link there, whether it leads to a file, a folder or nowhere,
// raises ConfinedFolder::Refused and is left as it is, and so is what it leads to. Links on the way to the target's
// folder are followed. A file with other names too (a hard link) is replaced under this name only.
//
// The temporary file is created owner-only unless it will end with the usual permissions of a new file, so content
// meant to be private is never readable by others, not even for a moment.
std::error_code replaceFile(const std::string& targetPath, FileSystemInterface::Access access,
                            std::optional<mode_t> mode, const ContentWriter& fill) {
    const fs::path target(targetPath);
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") {
        return systemCode(EISDIR);
    }
    const fs::path parent = target.parent_path();
    try {
        const ConfinedFolder folder(parent.empty() ? std::string(".") : parent.string());
        const std::optional<struct stat> existing = folder.statusOf(name);
        const bool replacing = existing && S_ISREG(existing->st_mode);
        if (existing && S_ISDIR(existing->st_mode)) {
            return systemCode(EISDIR);
        }
        if (existing && !S_ISREG(existing->st_mode) && !S_ISLNK(existing->st_mode)) {
            // Whoever made a pipe or a device of the document's name, it is neither written into nor replaced.
            // Should a regular file turn into one after this look, the rename below refuses it, still unopened.
            return notAFile(existing->st_mode);
        }
        // The atomic replace renames over the file and so needs only the folder's permission: without this look, a
        // file the user made read-only would be replaced all the same.
        if (replacing) {
            if (const int refused = writePermission(target, *existing)) {
                return systemCode(refused);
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
    } catch (const std::system_error& error) {
        return error.code();
    }
    return {};
}

std::error_code writeContent(const std::string& path, const char* data, std::size_t size,
                             FileSystemInterface::Access access) {
    ostrel::log << ostrel::DEBUG << "Writing to:" << path << std::endl;
    const std::error_code reason =
        replaceFile(path, access, std::nullopt, [data, size](int fd) { return writeAll(fd, data, size); });
    if (reason) {
        ostrel::log << ostrel::DEBUG << "Error writing file:" << path << ": " << reason.message() << std::endl;
        return reason;
    }
    return {};
}

// Whether the write went through; a refusal of what stands at the name is logged like any other failure.
bool succeeded(const std::string& path, const std::function<std::error_code()>& write) {
    try {
        return !write();
    } catch (const ConfinedFolder::Refused& refused) {
        ostrel::log << ostrel::DEBUG << "Error writing file:" << path << ": " << refused.what() << std::endl;
        return false;
    }
}

// An input stream on the regular file the path names, opened without waiting on anything else; none when refused,
// with the reason in `refusal`. The stream opens the very file just checked, through its descriptor's own name, so
// that nothing put at the path meanwhile is opened (a pipe would hold the stream's opening until a writer came).
std::unique_ptr<std::ifstream> openForReading(const std::string& path, std::ios::openmode mode, std::string* refusal) {
    const ReadableFile file(path);
    if (!file.isOpen()) {
        if (refusal != nullptr) {
            *refusal = file.refusal();
        }
        return nullptr;
    }
    auto stream =
        std::make_unique<std::ifstream>("/proc/self/fd/" + std::to_string(file.descriptor()), mode | std::ios::in);
    if (!stream->is_open()) {
        if (refusal != nullptr) {
            *refusal = path + " could not be opened again through its descriptor";
        }
        return nullptr;
    }
    return stream;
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

const std::error_category& FileSystemInterface::notAFileCategory() {
    static const NotAFileCategory category;
    return category;
}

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

std::string FileSystemInterface::followLinks(const std::string& path) const {
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0 || !S_ISLNK(own.st_mode)) {
        return path;
    }
    std::error_code unread;
    const std::string target = fs::read_symlink(fs::path(path), unread).string();
    const std::string link = path + (unread ? std::string(" is a link") : " is a link to " + target);
    std::unique_ptr<char, decltype(&std::free)> reached(::realpath(path.c_str(), nullptr), &std::free);
    if (!reached) {
        const int error = errno;
        if (error == ELOOP) {
            throw ConfinedFolder::Refused(path + " is a link that leads round in a loop");
        }
        if (error == ENOENT || error == ENOTDIR) {
            throw ConfinedFolder::Refused(link + ", which leads nowhere");
        }
        throw ConfinedFolder::Refused(link + ", which cannot be followed (" + systemCode(error).message() + ")");
    }
    return reached.get();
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
    std::error_code unread;
    const std::string target = fs::read_symlink(fs::path(path), unread).string();
    const std::string link = unread ? std::string("is a link") : "is a link to " + target;
    struct stat reached {};
    if (::stat(path.c_str(), &reached) != 0) {
        const int error = errno;
        if (error == ELOOP) {
            return "is a link that leads round in a loop";
        }
        if (error == ENOENT || error == ENOTDIR) {
            return link + ", which leads nowhere";
        }
        return link + ", which cannot be followed (" + systemCode(error).message() + ")";
    }
    if (S_ISDIR(reached.st_mode)) {
        return {};
    }
    return link + (S_ISREG(reached.st_mode) ? ", a file, not a folder" : ", not a folder");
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

bool FileSystemInterface::copyFile(const std::string& sourcePath, const std::string& targetPath, Access access) const {
    std::error_code error;
    try {
        error = tryCopyFile(sourcePath, targetPath, access);
    } catch (const ConfinedFolder::Refused& refused) {
        ostrel::log << ostrel::ERROR << "Error copying file from " << sourcePath << " to " << targetPath << ": "
                    << refused.what() << std::endl;
        return false;
    }
    if (error) {
        ostrel::log << ostrel::ERROR << "Error copying file from " << sourcePath << " to " << targetPath << ": "
                    << error.message() << std::endl;
        return false;
    }
    return true;
}

std::error_code FileSystemInterface::tryCopyFile(const std::string& sourcePath, const std::string& targetPath,
                                                 Access access) const {
    struct stat source {};
    if (::stat(sourcePath.c_str(), &source) != 0) {
        return systemCode(errno);
    }
    if (S_ISDIR(source.st_mode)) {
        return {}; // folders are not copied
    }
    if (!S_ISREG(source.st_mode)) {
        return systemCode(ENOTSUP);
    }
    std::error_code error;
    const int from = openRegularForReading(sourcePath, error);
    if (from < 0) {
        return error;
    }
    try {
        error = replaceFile(targetPath, access, static_cast<mode_t>(source.st_mode & 0777),
                            [from](int to) { return copyAll(from, to); });
    } catch (...) {
        ::close(from);
        throw;
    }
    ::close(from);
    return error;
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

bool FileSystemInterface::writeBinFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                                       Access access) const {
    return succeeded(path, [&] { return tryWriteBinFile(path, bytes, access); });
}

bool FileSystemInterface::writeBinFile(const std::string& path, const std::vector<char>& bytes, Access access) const {
    return succeeded(path, [&] { return tryWriteBinFile(path, bytes, access); });
}

std::error_code FileSystemInterface::tryWriteBinFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                                                     Access access) const {
    return writeContent(path, reinterpret_cast<const char*>(bytes.data()), bytes.size(), access);
}

std::error_code FileSystemInterface::tryWriteBinFile(const std::string& path, const std::vector<char>& bytes,
                                                     Access access) const {
    return writeContent(path, bytes.data(), bytes.size(), access);
}

std::error_code FileSystemInterface::tryCreateBinFile(const std::string& path, const std::vector<char>& bytes,
                                                      Access access) const {
    ostrel::log << ostrel::DEBUG << "Creating:" << path << std::endl;
    return createNewFile(path, access == Access::OwnerOnly ? 0600 : 0666,
                         [&bytes](int fd) { return writeAll(fd, bytes.data(), bytes.size()); });
}

std::error_code FileSystemInterface::tryCreateCopy(const std::string& sourcePath, const std::string& targetPath) const {
    std::error_code reason;
    const int from = openRegularForReading(sourcePath, reason);
    if (from < 0) {
        return reason;
    }
    struct stat source {};
    const mode_t mode = ::fstat(from, &source) == 0 ? (source.st_mode & 0777) : 0666;
    reason = createNewFile(targetPath, 0600, [from, mode](int to) {
        if (::fchmod(to, mode) != 0) {
            return errno;
        }
        return copyAll(from, to);
    });
    ::close(from);
    return reason;
}

std::unique_ptr<std::ifstream> FileSystemInterface::getFileStream(const std::string& path, std::string* refusal) const {
    return openForReading(path, std::ios::binary, refusal);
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
