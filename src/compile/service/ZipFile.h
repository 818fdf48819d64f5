#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// Zip archives on disk: the upload packed from a folder, and the files taken out of a received result.
class ZipFile {
public:
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // A received archive over a cap: the message is written for the user.
    class TooLargeError : public Error {
    public:
        using Error::Error;
    };

    // Caps on a received build result, from what a real build holds. A device image has at most 0xFFFF signal
    // records of 32 bytes between its 16-byte header and 32-byte checksum: 2 MiB and 48 bytes. The interface
    // description lists the same signals, each in about 100 bytes besides its name, so it stays under 16 MiB even
    // with names of 150 bytes. No entry may unpack to more than maxEntrySize, and the entries of an archive, all of
    // them counted, not to more than maxArchiveSize together: the largest image beside the largest description.
    static constexpr std::size_t maxEntrySize = std::size_t{16} * 1024 * 1024;
    static constexpr std::size_t maxArchiveSize = std::size_t{20} * 1024 * 1024;

    // A new archive, in memory, holding each content under its name, deflated at level 9. Throws Error when it cannot
    // be made.
    static std::string packFiles(const std::map<std::string, std::string>& files);

    // The content of each wanted file entry, by name. Every entry is checked before anything is read: an archive
    // with an entry whose name is empty, absolute, holds a backslash or a ".." component, with a link, or with
    // two entries of one name is refused as a whole with Error, as is an empty, unreadable or damaged archive; the
    // message, written for the user, names the entry at fault and says why. An entry larger than maxSize, or
    // entries larger than maxTotal together, refuse it with TooLargeError. Entries not wanted (folders among them)
    // are passed over. Each content is allocated once, at its size, and read straight into place.
    static std::map<std::string, std::vector<char>> extractFiles(const std::string& archivePath,
                                                                 const std::set<std::string>& wanted,
                                                                 std::size_t maxSize = maxEntrySize,
                                                                 std::size_t maxTotal = maxArchiveSize);
    // The same for an archive held in memory: nothing is read from the disk. `label` names the archive in messages.
    static std::map<std::string, std::vector<char>>
    extractFilesFromBytes(const std::string& bytes, const std::string& label, const std::set<std::string>& wanted,
                          std::size_t maxSize = maxEntrySize, std::size_t maxTotal = maxArchiveSize);

    // A size as the messages give it: whole MiB when it is a multiple of one, else bytes.
    static std::string describeSize(std::size_t bytes);

    // Whether an entry name stays inside the folder it is unpacked into.
    static bool isSafeEntryName(const std::string& name);
};
