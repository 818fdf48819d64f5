#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/FileTimePoint.h"
#include "core/files/EntryResult.h"

// What is on disk at a path, and the folders and entries themselves: looks at a path's status, made, renamed and
// removed entries, and the listing of a folder. Contents are read and written elsewhere (FileReading, FileWriting).
// Links are followed unless said otherwise. A look that cannot fail answers at once; every job that can be kept from
// its work says no in one way, with an EntryResult, and gives what it found through its last argument.
namespace ostrel::disk_entries {

// What one look at a path's status tells, without opening it (so a pipe or a device is not touched): enough to
// notice that a file changed since it was read, also when another file of the same size and time was put in its
// place (saved through a temporary file renamed over it, a link turned to another file), or when it was written
// again in place to the same length and given back its modification time (which any program may set, while the
// status change time moves on at every write and every time set).
struct FileStamp {
    FileTimePoint modified;
    FileTimePoint statusChanged;
    std::int64_t size = 0;
    bool regular = false; // a regular file; anything else is compared by time and size all the same
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};

// --- Looks that answer whatever they find

// True when anything at all is at the path's own name, whatever it is: a link is looked at itself, so one that
// leads nowhere or round in a loop counts. False when nothing is there, or when that cannot be told.
bool entryExists(const std::string& path);
// Whether the path's own name is a symbolic link, wherever it leads.
bool isLink(const std::string& path);
// Whether the path names a folder; false when it names something else, nothing, or when that cannot be told.
bool isFolder(const std::string& path);
// Whether it is known that nothing is at the path (a missing file, or a missing folder on its way); false when
// something is there or when that cannot be told (a permission on the way).
bool isMissing(const std::string& path);
// Whether both paths name the same file or folder on disk (same device and inode); false when either cannot be
// looked at.
bool sameEntry(const std::string& first, const std::string& second);
// What stands at a path where a folder belongs, in words that follow the path ("is a file, not a folder", "is a
// link to <target>, which leads nowhere", "is a link that leads round in a loop"); empty for a folder, a link that
// leads to one, and nothing at all (a folder may be made there).
std::string whyNotAFolder(const std::string& path);

// --- Looks that fail when the system does not tell

// Whether the path names something, in `exists`. Fails when the status cannot be queried for another reason than a
// missing component.
EntryResult pathExists(const std::string& path, bool& exists);
// Where the links at the path's own name lead, followed to their end, in `target`: the file a write that follows
// them is to replace (temporary file beside it, renamed over it, so that the links stay). The path itself when no
// link is there, or nothing at all. Only for the user's own files, which dotfile managers make links; nothing a
// project holds is written through a link. Refused when the links lead nowhere or round in a loop, naming the link
// and where it leads ("<path> is a link to <target>, which leads nowhere").
EntryResult followLinks(const std::string& path, std::string& target);
// The folder the path designates, in `folder`: the path itself for a folder, its parent for a file. A missing path
// with an extension counts as a file. Fails when the status cannot be queried.
EntryResult getDirectoryPath(const std::string& path, std::string& folder);
// The last-modification time of a file or folder, in `time`; fails when it is missing.
EntryResult getFileModificationTime(const std::string& path, FileTimePoint& time);
// The stamp of what the path names, in `stamp`; none when nothing is there. Fails when the status cannot be queried
// for another reason than a missing component.
EntryResult getFileStamp(const std::string& path, std::optional<FileStamp>& stamp);
// The stamp a status tells (struct stat, as the system gives it).
FileStamp stampOf(const struct stat& info);
// The stamp of the file open at the descriptor: exactly the file that is read through it, whatever its name holds by
// now. Fails when its status cannot be queried.
EntryResult getOpenFileStamp(int fd, FileStamp& stamp);

// --- Folders and entries

// Makes the folder with every missing parent. Refused, doing nothing, when something is at the path already.
EntryResult createDirectory(const std::string& path);
// Removes a folder with everything in it, or any other entry by its name: a file, a link (never what it leads to),
// a pipe, a socket or a device. Refused when nothing is at the path.
EntryResult deleteRecursively(const std::string& path);
// Renames or moves a file or folder. Never overwrites: refused when something is at the new path.
EntryResult renameFile(const std::string& currentPath, const std::string& newPath);
// Sets the file's permissions to exactly 0600. A link at the path is not followed: it is refused ("it is a link,
// which is not followed").
EntryResult restrictToOwner(const std::string& path);
// The stems of the regular files directly in the folder whose extension is "." + extension (every regular file
// when extension is empty), in directory order, in `stems`. Creates the folder when missing. An entry whose status
// cannot be read (a looping or unreadable symbolic link) is skipped with a WARNING naming it.
EntryResult listFiles(const std::string& folder, const std::string& extension, std::vector<std::string>& stems);
// The same for the documents a project's folder holds, without making the folder (a missing one fails): every entry
// with the extension but folders, so that whatever stands at a document's name (a pipe, a device, a socket) is listed
// and its reader tells why it does not read it.
EntryResult listDocuments(const std::string& folder, const std::string& extension, std::vector<std::string>& stems);

} // namespace ostrel::disk_entries
