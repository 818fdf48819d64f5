#pragma once

#include <chrono>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/WriteResult.h"

// The one place where the studio touches the disk and works on path text. Paths are Linux paths ('/' only) and are
// handled as byte strings, never re-encoded. The class keeps no state: any thread may call anything, and code
// without a shared instance may make a temporary one.
//
// Reads open only a regular file and never wait: a pipe, a device or a socket where a document was is refused at
// once with the reason, never waited on for a writer (see ReadableFile).
//
// Writing a file has one door, the writes below, and they say no in one way: a WriteResult, refused for what stands
// at the name, failed for the system's reason; they never throw. The content of a file is replaced atomically: the
// new content goes to a temporary file in the same folder, is flushed to disk and is then renamed over the target, so
// a failed write leaves the old file as it was and never leaves a half-written one. A file whose own permissions
// forbid writing it (made read-only by its owner, or writable by no one) is never replaced: the write fails with
// "Permission denied", even for a privileged user. Nor is anything that is not a regular file: a pipe, a device or a
// socket where a document was is refused at once, never opened (a pipe would hold the write until a reader came). No
// write follows a symbolic link at the name it writes: a link there, whatever it leads to, is refused and left as it
// is, and so is what it leads to; the user's own settings, which may be links, are written where followLinks leads.
// Links on the way to the file's folder are followed (a project may live on another disk). A file that has other
// names as well (a hard link) is replaced under the name written only; its other names keep the old content. The
// writes go through ConfinedFolder, which opens the folder once and every file in it without following a link.
class FileSystemInterface {
public:
    using TimePoint = std::chrono::sys_time<std::chrono::nanoseconds>;

    // Who may read a file that a write creates.
    enum class Access {
        // A new file gets the usual permissions (0666 less the umask); a replaced file keeps its own.
        Default,
        // Owner read and write only (0600), from the moment the file exists: for files that hold secrets.
        OwnerOnly,
    };

    FileSystemInterface() = default;
    virtual ~FileSystemInterface() = default;

    // --- Paths and names (text only unless said otherwise)

    // The extension of the file name, its '.' included; empty for none, for ".profile", "." and "..".
    std::string getFileExtension(const std::string& path) const;
    // The file name without its extension.
    std::string getFileName(const std::string& path) const;
    // The path up to the end of its next-to-last component.
    std::string getParentPath(const std::string& path) const;
    // The folder the path designates: the path itself for a folder, its parent for a file. Consults the disk; a
    // missing path with an extension counts as a file.
    std::string getDirectoryPath(const std::string& path) const;
    // Every backslash turned into '/'; nothing else changes.
    std::string normalizePath(std::string path) const;
    // The pieces appended one after the other (an absolute piece starts over), then normalised.
    std::string joinPaths(std::vector<std::string> pieces) const;
    // The path relative to the project folder when it lies inside it (symbolic links resolved), else unchanged.
    std::string relativizeToProject(const std::string& path, const std::string& projectFolder) const;
    // A relative path joined onto the project folder; anything else unchanged.
    std::string resolveFromProject(const std::string& path, const std::string& projectFolder) const;
    // The path made absolute, its symbolic links resolved as far as it exists and its "." and ".." pieces taken
    // away: the file that opening it would reach. The path made absolute and normal when that cannot be worked out.
    std::string resolvedPath(const std::string& path) const;
    // Whether the file the path reaches (see resolvedPath) lies inside the folder, resolved the same way. False when
    // either cannot be resolved: a path is only taken to be inside when that is known.
    bool liesInside(const std::string& path, const std::string& folder) const;

    // --- Queries

    // True when the path names something, symbolic links followed. Raises std::filesystem::filesystem_error when
    // the status cannot be queried for another reason than a missing component.
    bool pathExists(const std::string& path) const;
    // True when anything at all is at the path's own name, whatever it is: a link is looked at itself, so one that
    // leads nowhere or round in a loop counts. False when nothing is there, or when that cannot be told.
    bool entryExists(const std::string& path) const;
    // Whether the path's own name is a symbolic link, wherever it leads.
    bool isLink(const std::string& path) const;
    // Where the links at the path's own name lead, followed to their end: the file a write that follows them is to
    // replace (temporary file beside it, renamed over it, so that the links stay). The path itself when no link is
    // there, or nothing at all. Only for the user's own files, which dotfile managers make links; nothing a project
    // holds is written through a link. None when the links lead nowhere or round in a loop: `refusal`, when given, then
    // names the link and where it leads ("<path> is a link to <target>, which leads nowhere").
    std::optional<std::string> followLinks(const std::string& path, std::string* refusal = nullptr) const;
    // What stands at a path where a folder belongs, in words that follow the path ("is a file, not a folder", "is a
    // link to <target>, which leads nowhere", "is a link that leads round in a loop"); empty for a folder, a link that
    // leads to one, and nothing at all (a folder may be made there). Never raises.
    std::string whyNotAFolder(const std::string& path) const;
    // Whether the process may change what the path names (a file's content, a folder's entries), symbolic links
    // followed; false when nothing is there. The mode bits count as well as the system's own check, so something
    // the user made read-only is read-only for a privileged user too.
    bool mayWrite(const std::string& path) const;
    // The last-modification time of a file or folder; raises std::filesystem::filesystem_error when missing.
    TimePoint getFileModificationTime(const std::string& path) const;
    // The length in bytes; -1 when the file cannot be opened or is not a regular file. Never waits (see the reads).
    std::int64_t getFileSize(const std::string& path) const;

    // What one look at a path's status tells, without opening it (so a pipe or a device is not touched): enough to
    // notice that a file changed since it was read.
    struct FileStamp {
        TimePoint modified;
        std::int64_t size = 0;
        bool regular = false; // a regular file; anything else is compared by time and size all the same
        bool operator==(const FileStamp&) const = default;
    };
    // The stamp of what the path names, symbolic links followed; none when nothing is there. Raises
    // std::filesystem::filesystem_error when the status cannot be queried for another reason than a missing
    // component.
    std::optional<FileStamp> getFileStamp(const std::string& path) const;

    // --- Folders and files

    // False, doing nothing, when the path exists; otherwise creates it with every missing parent. Raises
    // std::filesystem::filesystem_error when the folder cannot be created.
    bool createDirectory(const std::string& path) const;
    // Removes a file, or a folder with everything in it. False when the path is missing or removal fails.
    bool deleteRecursively(const std::string& path) const;
    // Renames or moves a file or folder; false when the new path exists or the rename fails. Never overwrites.
    bool renameFile(const std::string& currentPath, const std::string& newPath) const;
    // Sets the file's permissions to exactly 0600; a link at the path is not followed. Logs a WARNING when it cannot.
    void restrictToOwner(const std::string& path) const;
    // The stems of the regular files directly in the folder whose extension is "." + extension (every regular file
    // when extension is empty), in directory order. Creates the folder when missing. An entry whose status cannot be
    // read (a looping or unreadable symbolic link) is skipped with a WARNING naming it.
    std::vector<std::string> listFiles(const std::string& folder, const std::string& extension) const;

    // --- Contents

    // Every read opens only a regular file, links followed, and never waits: a pipe, a device, a socket or a folder
    // is refused at once, with the reason for the user ("<path> is not a plain file (a pipe); nothing is read from
    // it"), and never waited on (see ReadableFile).

    // The whole file as text; raises std::runtime_error "Failed to open file: <reason>" when it cannot be read, the
    // reason naming the file.
    std::string readFile(const std::string& path) const;
    // The whole file as bytes; raises std::runtime_error "Failed to open file: <reason>" as readFile does.
    std::vector<std::uint8_t> readBinFile(const std::string& path) const;
    // The file opened for reading raw bytes, owned by the caller; none when it cannot be opened, and `refusal`, when
    // given, then says why, naming the file.
    std::unique_ptr<std::istream> getFileStream(const std::string& path, std::string* refusal = nullptr) const;

    // --- Writes: the one door (see the top)

    // Makes the bytes the file's whole content, atomically. Creates no folders.
    WriteResult writeFile(const std::string& path, std::span<const char> bytes, Access access = Access::Default) const;
    // Replaces the target file by a copy of the source file, a regular file (a link as source is read through), with
    // the source's permissions unless `access` says otherwise. A folder as source copies nothing, and that is no
    // failure. A failure is logged as an ERROR.
    WriteResult copyFile(const std::string& sourcePath, const std::string& targetPath,
                         Access access = Access::Default) const;
    // Makes a new file holding the bytes, on disk when this returns; for a document that must not exist yet. Nothing
    // already at the path is written through, over or replaced, a link above all: that is refused, naming what is
    // there. No file is left behind by a failure.
    WriteResult createFile(const std::string& path, std::span<const char> bytes, Access access = Access::Default) const;
    // The same for a copy of the source, a regular file, with its permissions.
    WriteResult createCopy(const std::string& sourcePath, const std::string& targetPath) const;
    // The file opened for writing as it comes (a recording), empty, its descriptor in `fd` for the caller to close (-1
    // when not opened). Made new when nothing is at the name; a plain file there is emptied and written when `replace`
    // is set, and refused otherwise. A link (symbolic or hard), a folder, a pipe, a device or a socket is refused
    // without being opened.
    WriteResult openForWriting(const std::string& path, bool replace, int& fd) const;

    // --- Places and time

    // The folder holding the running executable; raises std::runtime_error "Failed to get executable path".
    std::string getExePath() const;
    // The per-user configuration folder of the application, created when missing; the executable's folder when the
    // environment names none or the folder cannot be created.
    std::string getConfigPath(const std::string& applicationName) const;
    // Local date as dd/mm/YYYY and local time as HH:MM:SS.
    std::string formatDate(TimePoint time) const;
    std::string formatTime(TimePoint time) const;
};
