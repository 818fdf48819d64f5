#pragma once

#include <string>

#include "compile/service/BuildFolders.h"

// Keeps the result the build service sent: stores the received archive in the scratch folder, takes the device image
// and the interface description out of it and makes them the project's build folder, in the project folder the build
// holds. The new build folder is unpacked beside the old one and swapped in only once it is whole; until then, and
// whenever the result is refused, the previous build stays as it was. Nothing is written when the project's path
// leads elsewhere than the folder the build holds (moved or replaced while the service built): the result goes to
// that folder or nowhere. What is in the way (a link, or anything else the build did not make) is refused and named.
class BuildResultStore {
public:
    // Heads the reason of a result that came whole but was kept nowhere: the files were received.
    static constexpr const char* resultNotKept = "The service finished the build and its files were received, but ";

    // What became of a received result: kept, or why not, and whether the archive itself was at fault.
    struct Outcome {
        bool kept = false;
        bool archiveRefused = false;
        std::string reason; // for the user; may be empty when the result was not kept
    };

    explicit BuildResultStore(BuildFolders& folders) : folders(folders) {}

    // Keeps the result archive in payload. Not kept, with the previous build left as it was, when the archive is
    // unreadable or hostile or holds no device image (archiveRefused; the reason says which entry and why: see
    // ZipFile), or, with a reason headed by resultNotKept, when the project folder is gone or is not the one the build
    // started in any more, something on the way leads outside the project folder or is a link or anything else the
    // build did not make, or a file cannot be written.
    Outcome store(const std::string& payload);

private:
    // Swaps the build folder unpacked into the scratch folder for the project's build folder.
    void replaceBuildFolder(const ConfinedFolder& project, const ConfinedFolder& scratch);

    BuildFolders& folders;
};
