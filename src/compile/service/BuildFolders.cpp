/*
 * Turns the project folder named by a spec into one held folder handle and makes the build's
 * scratch entries through it. The methods that write or clear first pass a fixed relative path to
 * pathBelow(), which throws when it leaves the project, then work through project() or scratch().
 * project() fills the shared `held`, which moved() later compares with where the path leads now.
 */
#include "compile/service/BuildFolders.h"

#include <random>

#include "core/files/DiskEntries.h"
#include "core/files/PathText.h"
#include "model/resources/BuildLayout.h"

BuildFolders::OutsideProject::OutsideProject(const std::string& path, const std::string& folder)
    : std::runtime_error(path + " lies outside the project folder " + folder), path(path) {}

BuildFolders::BuildFolders(std::string folder) : folder(std::move(folder)) {}

std::string BuildFolders::problem() const {
    if (folder.empty()) {
        return "the build names no project folder to work in. The project may have been closed or removed, or its "
               "circuits could not be read; open the project and build again.";
    }
    const std::string resolved = ostrel::path_text::resolvedPath(folder);
    // Tested on the resolved path, so a link that leads to the file system's root is turned down
    // as well.
    if (ostrel::path_text::isRoot(resolved)) {
        return folder + " is not a project folder.";
    }
    if (!ostrel::disk_entries::isFolder(resolved)) {
        return "the project folder " + folder + " does not exist any more (it may have been moved or deleted).";
    }
    return {};
}

const ConfinedFolder& BuildFolders::project() {
    // If opening throws, `held` stays empty, so the next call tries again.
    if (!held) {
        held.emplace(folder);
    }
    return *held;
}

std::string BuildFolders::moved() const {
    if (!held || held->isAt(folder)) {
        return {};
    }
    const std::string leadsTo = ostrel::path_text::resolvedPath(folder);
    const std::string now = held->whereNow();
    // The "now leads to" part appears only when resolving links changes the normalized path;
    // another plain folder put at the same path is reported without it.
    return "the project folder " + folder + " is not the folder this build started in any more" +
           (leadsTo != ostrel::path_text::lexicallyNormal(folder) ? ": it now leads to " + leadsTo : "") +
           ". The folder was moved or replaced while the service built" +
           (now.empty() ? std::string() : "; the one the build started in is now " + now) +
           ". Nothing was written to either; open the project where it is and build again.";
}

std::string BuildFolders::pathBelow(const std::string& relative) const {
    const std::string path = folder + "/" + relative;
    // Everything the build makes or removes is below the project folder, however the folder's name or a link in it
    // might lead elsewhere: a spec without a folder would otherwise name the system's own folders.
    if (folder.empty() || !ostrel::path_text::liesInside(path, folder) ||
        ostrel::path_text::resolvedPath(path) == ostrel::path_text::resolvedPath(folder)) {
        throw OutsideProject(path, folder);
    }
    return path;
}

std::string BuildFolders::leadsOutside(const std::string& path) const {
    return path + " leads to " + ostrel::path_text::resolvedPath(path) + ", outside the project folder " + folder +
           ". The build writes nothing outside the project folder.";
}

ConfinedFolder BuildFolders::scratch() {
    const ConfinedFolder& opened = project();
    // Called for its exception alone; the path it returns is not needed, as the folder is opened
    // by name within `opened`.
    pathBelow(build_layout::SCRATCH_FOLDER);
    return opened.openFolder(build_layout::SCRATCH_FOLDER);
}

void BuildFolders::clearScratch() {
    pathBelow(build_layout::SCRATCH_FOLDER);
    project().removeAll(build_layout::SCRATCH_FOLDER);
}

std::string BuildFolders::storeNetlist(const std::function<std::vector<char>()>& make) {
    pathBelow(build_layout::netlistInProject());
    // Runs before the scratch folder is opened, so when `make` throws, an earlier netlist is still
    // in place.
    const std::vector<char> content = make();
    const ConfinedFolder netlist = scratch().openFolder(build_layout::NETLIST_FOLDER);
    netlist.removeLeftover(build_layout::NETLIST);
    netlist.createFile(build_layout::NETLIST, std::string_view(content.data(), content.size()));
    return std::string(content.begin(), content.end());
}

std::string BuildFolders::newArchiveName() {
    std::mt19937 generator{std::random_device{}()};
    // Both bounds are included, so the index covers the sixteen digits and never reaches the
    // literal's terminating null.
    std::uniform_int_distribution<int> digit(0, 15);
    std::string name(32, '0');
    for (char& c : name) {
        c = "0123456789abcdef"[digit(generator)];
    }
    return name;
}

std::string BuildFolders::keepUpload(std::string_view archive) {
    std::string name = newArchiveName() + ".zip";
    // A failed write throws before the name is returned, so a caller never holds the name of an
    // archive that was not kept.
    scratch().createFile(name, archive);
    return name;
}

void BuildFolders::keepEncryptedUpload(const std::string& archiveName, std::string_view encrypted) {
    scratch().createFile(archiveName + "_encrypted", encrypted);
}
