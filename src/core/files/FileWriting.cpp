#include "core/files/FileWriting.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Logger.h"
#include "core/WriteAll.h"
#include "core/files/ConfinedFolder.h"
#include "core/files/ContentDigest.h"
#include "core/files/DiskEntries.h"
#include "core/files/FileReading.h"
#include "core/files/ReadableFile.h"

namespace fs = std::filesystem;

namespace ostrel::file_writing {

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

WriteResult failure(int error) {
    return WriteResult::failure(std::error_code(error, std::generic_category()));
}

// What stands at a file's name that is no regular file (a pipe, a device, a socket) is neither written into nor
// replaced.
WriteResult notAFile(mode_t mode) {
    const char* kind = S_ISFIFO(mode) ? "a pipe" : S_ISCHR(mode) || S_ISBLK(mode) ? "a device" : "a socket";
    return WriteResult::refusal(std::string("it is ") + kind + ", not a regular file, so nothing is written into it");
}

// The source of a copy, opened by the one reader; none, with the answer to give instead, when it is missing (the
// system's failure) or refused: a copy is not made of what the reader does not read, and the reader's words name the
// source, not the copy, as what is at fault.
std::optional<ReadableFile> openSource(const std::string& path, WriteResult& answer) {
    std::optional<ReadableFile> file;
    if (const ReadResult read = file_reading::open(path, file); !read.ok()) {
        answer = read.code() ? WriteResult::failure(read.code()) : WriteResult::refusal(read.reason());
    }
    return file;
}

// The permissions of the file a copy reads, which the copy takes.
mode_t modeOf(const ReadableFile& source) {
    struct stat status {};
    return ::fstat(source.descriptor(), &status) == 0 ? (status.st_mode & 0777) : 0666;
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
WriteResult replaceFile(const std::string& targetPath, Access access, std::optional<mode_t> mode,
                        const ContentWriter& fill, const std::function<void()>& lastLook = {},
                        struct stat* written = nullptr) {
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
        if (access == Access::OwnerOnly) {
            mode = 0600;
        } else if (!mode && replacing) {
            mode = existing->st_mode & 0777;
        }
        // A link at the name is refused here, before anything is written.
        const struct stat left = folder.replaceFile(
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
            mode ? 0600 : 0666, lastLook);
        if (written != nullptr) {
            *written = left;
        }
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

} // namespace

WriteResult writeFile(const std::string& path, std::span<const char> bytes, Access access, const Guard& guard) {
    ostrel::log << ostrel::DEBUG << "Writing to:" << path << std::endl;
    std::function<void()> lastLook;
    if (guard.lastLook) {
        lastLook = [&guard] {
            if (std::string refusal = guard.lastLook(); !refusal.empty()) {
                throw ConfinedFolder::Refused(refusal);
            }
        };
    }
    struct stat written {};
    const FileTimePoint writtenAt =
        std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    const WriteResult result = replaceFile(
        path, access, std::nullopt, [bytes](int fd) { return writeAll(fd, bytes.data(), bytes.size()); }, lastLook,
        &written);
    if (result.ok() && guard.writtenAs != nullptr) {
        // Taken as the write began: a later write within the disk's clock tick of this one compares the bytes.
        *guard.writtenAs = FileLooks::ofDocument(path, disk_entries::stampOf(written), writtenAt,
                                                 [bytes] { return content_digest::of(bytes); });
    }
    if (!result.ok()) {
        ostrel::log << ostrel::DEBUG << "Error writing file:" << path << ": " << result.reason() << std::endl;
    }
    return result;
}

WriteResult copyFile(const std::string& sourcePath, const std::string& targetPath, Access access) {
    const WriteResult result = [&] {
        struct stat source {};
        if (::stat(sourcePath.c_str(), &source) == 0 && S_ISDIR(source.st_mode)) {
            return WriteResult(); // folders are not copied
        }
        WriteResult refused;
        const std::optional<ReadableFile> from = openSource(sourcePath, refused);
        if (!from) {
            return refused;
        }
        return replaceFile(targetPath, access, modeOf(*from),
                           [&from](int to) { return copyAll(from->descriptor(), to); });
    }();
    if (!result.ok()) {
        ostrel::log << ostrel::ERROR << "Error copying file from " << sourcePath << " to " << targetPath << ": "
                    << result.reason() << std::endl;
    }
    return result;
}

WriteResult createFile(const std::string& path, std::span<const char> bytes, Access access) {
    ostrel::log << ostrel::DEBUG << "Creating:" << path << std::endl;
    return createNewFile(path, access == Access::OwnerOnly ? 0600 : 0666,
                         [bytes](int fd) { return writeAll(fd, bytes.data(), bytes.size()); });
}

WriteResult createCopy(const std::string& sourcePath, const std::string& targetPath) {
    WriteResult refused;
    const std::optional<ReadableFile> from = openSource(sourcePath, refused);
    if (!from) {
        return refused;
    }
    const mode_t mode = modeOf(*from);
    return createNewFile(targetPath, 0600, [&from, mode](int to) {
        if (::fchmod(to, mode) != 0) {
            return errno;
        }
        return copyAll(from->descriptor(), to);
    });
}

WriteResult openForWriting(const std::string& path, bool replace, int& fd) {
    fd = -1;
    return inFolderOf(path, [&](const ConfinedFolder& folder, const std::string& name) {
        fd = folder.openFileForWriting(name, replace);
        return WriteResult();
    });
}

bool mayWrite(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && writePermission(fs::path(path), status) == 0;
}

} // namespace ostrel::file_writing
