#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/FileTimePoint.h"

// What is on disk at a path, and the folders and entries themselves: looks at a path's status, made, renamed and
// removed entries, and the listing of a folder. Contents are read and written elsewhere (FileReading, FileWriting).
// Links are followed unless said otherwise.
class DiskEntries {
public:
    // What one look at a path's status tells, without opening it (so a pipe or a device is not touched): enough to
    // notice that a file changed since it was read, also when another file of the same size and time was put in its
    // place (saved through a temporary file renamed over it, a link turned to another file).
    struct FileStamp {
        FileTimePoint modified;
        std::int64_t size = 0;
        bool regular = false; // a regular file; anything else is compared by time and size all the same
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const FileStamp&) const = default;
    };

    // --- Looks at a path

    // True when the path names something. Raises std::filesystem::filesystem_error when the status cannot be queried
    // for another reason than a missing component.
    bool pathExists(const std::string& path) const;
    // True when anything at all is at the path's own name, whatever it is: a link is looked at itself, so one that
    // leads nowhere or round in a loop counts. False when nothing is there, or when that cannot be told.
    bool entryExists(const std::string& path) const;
    // Whether the path's own name is a symbolic link, wherever it leads.
    bool isLink(const std::string& path) const;
    // Whether the path names a folder; false when it names something else, nothing, or when that cannot be told.
    bool isFolder(const std::string& path) const;
    // Whether it is known that nothing is at the path (a missing file, or a missing folder on its way); false when
    // something is there or when that cannot be told (a permission on the way).
    bool isMissing(const std::string& path) const;
    // Whether both paths name the same file or folder on disk (same device and inode); false when either cannot be
    // looked at.
    bool sameEntry(const std::string& first, const std::string& second) const;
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
    // The folder the path designates: the path itself for a folder, its parent for a file. A missing path with an
    // extension counts as a file.
    std::string getDirectoryPath(const std::string& path) const;
    // The last-modification time of a file or folder; raises std::filesystem::filesystem_error when missing.
    FileTimePoint getFileModificationTime(const std::string& path) const;
    // The stamp of what the path names; none when nothing is there. Raises std::filesystem::filesystem_error when the
    // status cannot be queried for another reason than a missing component.
    std::optional<FileStamp> getFileStamp(const std::string& path) const;

    // --- Folders and entries

    // False, doing nothing, when the path exists; otherwise creates it with every missing parent. Raises
    // std::filesystem::filesystem_error when the folder cannot be created.
    bool createDirectory(const std::string& path) const;
    // Removes a folder with everything in it, or any other entry by its name: a file, a link (never what it leads to),
    // a pipe, a socket or a device. False when nothing is at the path or removal fails; `reason`, when given, then
    // holds the system's reason for a failed removal, and stays empty for a missing path.
    bool deleteRecursively(const std::string& path, std::string* reason = nullptr) const;
    // Renames or moves a file or folder; false when the new path exists or the rename fails. Never overwrites.
    bool renameFile(const std::string& currentPath, const std::string& newPath) const;
    // Sets the file's permissions to exactly 0600; a link at the path is not followed. Logs a WARNING when it cannot.
    void restrictToOwner(const std::string& path) const;
    // The stems of the regular files directly in the folder whose extension is "." + extension (every regular file
    // when extension is empty), in directory order. Creates the folder when missing. An entry whose status cannot be
    // read (a looping or unreadable symbolic link) is skipped with a WARNING naming it.
    std::vector<std::string> listFiles(const std::string& folder, const std::string& extension) const;
};
