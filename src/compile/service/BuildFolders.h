#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/ConfinedFolder.h"

// The project folder a build works in, and the folders the build lays out below it (see BuildLayout): the scratch
// folder (the netlist, the upload archives, the received result) and the build folder.
//
// The project folder is opened once, on first use (a build's start), and held until release(): whatever the build
// writes goes to that folder or nowhere, however the project's path leads by then. Every file and folder below it is
// made new inside a folder opened once, never through a link, so that a link (or a hard link) planted in the project
// cannot lead anything outside it; and every path is checked to lie below the project folder before it is used.
class BuildFolders {
public:
    // A path the build would create, write or delete that does not lie below the project folder.
    class OutsideProject : public std::runtime_error {
    public:
        OutsideProject(const std::string& path, const std::string& folder);
        std::string path;
    };

    // folder: the project's folder as the spec names it; empty for a spec that names none.
    explicit BuildFolders(std::string folder);

    // Why a build cannot work in the project folder, for the user; empty when it can. Looks only: nothing is made.
    std::string problem() const;
    // The project folder, opened on first use and held until release(). Throws std::system_error naming the folder
    // when it cannot be opened.
    const ConfinedFolder& project();
    // Lets the project folder go: nothing more is written for this build, and its disk is not kept busy.
    void release() { held.reset(); }
    // Why the project's path does not lead to the folder held any more (moved or replaced, a link left in its place),
    // for the user; empty when it does, or when none is held.
    std::string moved() const;

    // The path of an entry below the project folder; throws OutsideProject when it would lie outside it (symbolic
    // links followed), which is always the case when the spec names no folder.
    std::string pathBelow(const std::string& relative) const;
    // Why a path that pathBelow refused leads outside, for the user.
    std::string leadsOutside(const std::string& path) const;

    // The scratch folder, opened (made when missing) without following a link.
    ConfinedFolder scratch();
    // Empties the scratch folder without following any link in it: whatever was left or planted there goes, and
    // nothing else.
    void clearScratch();
    // Writes the netlist that `make` gives to its place in the scratch folder and returns its text. The way there is
    // checked before `make` runs, as its folders are made when it is written.
    std::string storeNetlist(const std::function<std::vector<char>()>& make);
    // Keeps an archive to be sent in the scratch folder under a fresh name (32 hexadecimal digits and ".zip"), which
    // it returns; its encrypted form goes beside it, under that name and "_encrypted".
    std::string keepUpload(std::string_view archive);
    void keepEncryptedUpload(const std::string& archiveName, std::string_view encrypted);

private:
    static std::string newArchiveName();

    std::string folder;
    std::optional<ConfinedFolder> held; // see project()
};
