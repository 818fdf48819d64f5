#pragma once

#include <functional>
#include <span>
#include <string>

#include "core/files/FileLooks.h"
#include "core/files/WriteResult.h"

// The one door every file is written through, and it says no in one way: a WriteResult, refused for what stands at
// the name, failed for the system's reason; it never throws. The content of a file is replaced atomically: the new
// content goes to a temporary file in the same folder, is flushed to disk and is then renamed over the target, so a
// failed write leaves the old file as it was and never leaves a half-written one. A file whose own permissions forbid
// writing it (made read-only by its owner, or writable by no one) is never replaced: the write fails with "Permission
// denied", even for a privileged user. Nor is anything that is not a regular file: a pipe, a device or a socket where
// a document was is refused at once, never opened (a pipe would hold the write until a reader came). No write follows
// a symbolic link at the name it writes: a link there, whatever it leads to, is refused and left as it is, and so is
// what it leads to; the user's own settings, which may be links, are written where disk_entries::followLinks leads.
// Links on the way to the file's folder are followed (a project may live on another disk). A file that has other
// names as well (a hard link) is replaced under the name written only; its other names keep the old content. The
// writes go through ConfinedFolder, which opens the folder once and every file in it without following a link. A copy
// reads its source through FileReading, and a source it does not read is refused in the reader's words.
namespace ostrel::file_writing {

// Who may read a file that a write creates.
enum class Access {
    // A new file gets the usual permissions (0666 less the umask); a replaced file keeps its own.
    Default,
    // Owner read and write only (0600), from the moment the file exists: for files that hold secrets.
    OwnerOnly,
};

// What a write of a file that a document was read from looks at and tells, so that it never writes over a change
// the document did not see.
struct Guard {
    // Called once the new content is on disk, just before it takes the file's name: a reason, for the user, refuses
    // the write (the file keeps whatever it holds); empty lets it go on.
    std::function<std::string()> lastLook;
    // When given, receives the file as the write left it (see FileLooks::ofDocument): the status of the file written,
    // taken from its own descriptor, and the bytes written where that status alone cannot tell a later write.
    FileLooks::Look* writtenAs = nullptr;
};

// Makes the bytes the file's whole content, atomically. Creates no folders.
WriteResult writeFile(const std::string& path, std::span<const char> bytes, Access access = Access::Default,
                      const Guard& guard = {});
// Replaces the target file by a copy of the source file, a regular file (a link as source is read through), with
// the source's permissions unless `access` says otherwise. A folder as source copies nothing, and that is no
// failure. A failure is logged as an ERROR.
WriteResult copyFile(const std::string& sourcePath, const std::string& targetPath, Access access = Access::Default);
// Makes a new file holding the bytes, on disk when this returns; for a document that must not exist yet. Nothing
// already at the path is written through, over or replaced, a link above all: that is refused, naming what is
// there. No file is left behind by a failure.
WriteResult createFile(const std::string& path, std::span<const char> bytes, Access access = Access::Default);
// The same for a copy of the source, a regular file, with its permissions.
WriteResult createCopy(const std::string& sourcePath, const std::string& targetPath);
// A new file opened for writing as it comes (a recording), empty, its descriptor in `fd` for the caller to close
// (-1 when not opened). Made when nothing is at the name; a plain file there is replaced when `replace` is set (the
// new file is renamed over it, so whoever still reads the old one keeps it as it was), and refused otherwise. A
// link (symbolic or hard), a folder, a pipe, a device or a socket is refused without being opened.
WriteResult openForWriting(const std::string& path, bool replace, int& fd);
// Whether the process may change what the path names (a file's content, a folder's entries), symbolic links
// followed; false when nothing is there. The mode bits count as well as the system's own check, so something
// the user made read-only is read-only for a privileged user too, as it is for the writes.
bool mayWrite(const std::string& path);

} // namespace ostrel::file_writing
