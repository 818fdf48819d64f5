#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A folder opened once, in which files and folders are made new, moved and removed without following any link: a
// symbolic link or a hard link planted in it, or a folder swapped for a link after it was checked, cannot lead a
// write, a move or a removal to anything outside it. Every name given is one entry of the folder (no '/', not "."
// nor ".."). Files are created with O_CREAT | O_EXCL | O_NOFOLLOW, so whatever is already at a name is refused rather
// than written through (only a plain file of one name may be emptied and written, where the caller allows it, and a
// plain file may be replaced by a new one renamed over it); a removal unlinks the entry itself, never what a link
// leads to.
//
// The engine under the write door (FileWriting's writes, which answer with a WriteResult) and under work that
// makes several entries as one step (a build's folders, swapped in only once all is written): it raises Refused for
// what is in the way and std::system_error for the system's reasons, so that such work stops at its first no. Code
// that writes a file goes through the door.
class ConfinedFolder {
public:
    // Something in the way that is not written through, moved or removed: the message names it and says why, for the
    // user.
    class Refused : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Opens the folder at path; links on the way to it are followed, since the caller has checked where it is.
    // Throws std::system_error naming the path when it cannot be opened as a folder.
    explicit ConfinedFolder(const std::string& path);
    ~ConfinedFolder();
    ConfinedFolder(ConfinedFolder&& other) noexcept;
    ConfinedFolder& operator=(ConfinedFolder&& other) noexcept;
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    // The path the folder was opened by, and that of one of its entries: for messages.
    const std::string& path() const { return folderPath; }
    std::string pathOf(const std::string& name) const;

    // Whether anything, a link included, is at the entry.
    bool has(const std::string& name) const;
    // The entry's own status, a link's rather than what it leads to; none when nothing is there.
    std::optional<struct stat> statusOf(const std::string& name) const;

    // Whether `path` (links on the way followed) leads to this very folder now: false when it leads to another folder,
    // to anything else or nowhere. A folder moved away after it was opened is not at its old path any more.
    bool isAt(const std::string& path) const;
    // Where the folder is now, as the system tells it: it may have been moved since it was opened. Empty when that
    // cannot be told, or when the folder has been removed.
    std::string whereNow() const;

    // The sub-folder `name`, made when missing. Refuses a link and anything else that is not a folder.
    ConfinedFolder openFolder(const std::string& name) const;
    // A new, empty sub-folder `name`. Refuses anything already there.
    ConfinedFolder createFolder(const std::string& name) const;
    // A new file `name` holding the content, on disk when this returns. Refuses anything already there, a link above
    // all; a file left half-written by a failure is removed again.
    void createFile(const std::string& name, std::string_view content, mode_t mode = 0666) const;
    // The same for content that `fill` writes into the open file: it gives 0, or the errno value of its failure,
    // which is raised as a std::system_error once the half-written file is removed.
    void createFile(const std::string& name, const std::function<int(int fd)>& fill, mode_t mode = 0666) const;
    // The file `name` opened for writing, empty, without following a link; the caller owns the descriptor and closes
    // it. Made new (O_EXCL) when nothing is there. A plain file already there is replaced when `replace` is set, and
    // refused otherwise: a new file takes its name (renamed over it), so that whoever still reads the old file (a log
    // on show maps it) keeps it as it was and is never waited for. Refuses, without opening it, a link (symbolic or
    // hard), a folder and a special file: a pipe would hold the call until a reader came, and a device is no place for
    // a file.
    int openFileForWriting(const std::string& name, bool replace, mode_t mode = 0666) const;
    // Gives the entry `name` new content in one step, never through a link: `fill` writes a new hidden file of this
    // folder (made with `mode`, never through anything already at its name), which is flushed and renamed over the
    // name. Only a plain file is replaced, or nothing: a symbolic link at the name, whether it leads to a file, a
    // folder or nowhere, and a folder or a special file are refused and left as they are. A file that has other names
    // as well (a hard link) is replaced: the rename gives this name a new file and writes nothing into the one the
    // other names keep. Should a link be put at the name between the look and the rename, the rename replaces the
    // link itself; nothing is written through it. `fill` gives 0 or the errno value of its failure, raised as a
    // std::system_error like any other failure; the name then keeps what it held and the hidden file is gone.
    //
    // `lastLook`, when given, is called once the new content is on disk, just before the rename (again should the
    // rename be tried again): whatever another program wrote at the name until then is still there to be seen, and
    // a Refused it raises leaves the name as it is. The answer is the status of the file written, taken from its own
    // descriptor, so that a write another program makes at the name after the rename is never taken for this one:
    // its modification time and size as the content left them, the rest as the rename left it.
    struct stat replaceFile(const std::string& name, const std::function<int(int fd)>& fill, mode_t mode = 0666,
                            const std::function<void()>& lastLook = {}) const;

    // Clears the way for a new entry `name`: removes what the caller left there before, a plain file or a folder with
    // everything in it. Refuses a symbolic link, a file that has other names as well (a hard link, which may be a
    // file anywhere) and a special file: the caller never makes these, so someone else put them there.
    void removeLeftover(const std::string& name) const;
    // Removes the entry, a folder with everything in it, without following any link: a link is removed, what it
    // leads to is kept. False when nothing was there. Throws std::system_error when something cannot be removed.
    bool removeAll(const std::string& name) const;
    // Moves the entry `name` to `newName` in `target` (on the same file system); whatever the entry is, a link is
    // moved itself. Never replaces anything: refuses when `newName` is taken.
    void move(const std::string& name, const ConfinedFolder& target, const std::string& newName) const;

private:
    ConfinedFolder(int fd, std::string path);
    // Why the entry stands in the way of something new, for the user.
    std::string obstacle(const std::string& name) const;
    // A new hidden file of this folder for `name`, open for writing, made with `mode`; its name in `temporary`. Throws
    // `failure` followed by the path when none can be made.
    int makeTemporaryFor(const std::string& name, mode_t mode, std::string& temporary, const char* failure) const;
    // A new file, open for writing, renamed over the plain file `name`; -1 when the entry changed meanwhile.
    int putNewFileAt(const std::string& name, mode_t mode) const;

    int fd = -1;
    std::string folderPath;
};
