#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

// Zip archives on disk: the upload packed from a folder, and the files taken out of a received result.
class ZipFile {
public:
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // No entry of a received archive may unpack to more than this, so a hostile archive cannot exhaust memory.
    static constexpr std::size_t maxEntrySize = std::size_t{512} * 1024 * 1024;

    // Writes every file below sourceFolder (links followed) into a new archive at archivePath, each under its path
    // relative to the folder, deflated at level 9. Throws Error, leaving no archive behind, when the folder is
    // missing or an entry cannot be added or the archive cannot be finished.
    static void createFromFolder(const std::string& archivePath, const std::string& sourceFolder);

    // The content of each wanted file entry, by name. Every entry is checked before anything is read: an archive
    // with an entry whose name is empty, absolute, holds a backslash or a ".." component, with a link, or with
    // two entries of one name is refused as a whole with Error, as is an unreadable archive or an entry larger than
    // maxEntrySize. Entries not wanted (folders among them) are passed over.
    static std::map<std::string, std::string> extractFiles(const std::string& archivePath,
                                                           const std::set<std::string>& wanted,
                                                           std::size_t maxSize = maxEntrySize);

    // Whether an entry name stays inside the folder it is unpacked into.
    static bool isSafeEntryName(const std::string& name);
};
