#include "app/tabs/ProjectFilesLook.h"

#include <vector>

#include "core/Logger.h"
#include "core/TimeText.h"
#include "core/files/DiskEntries.h"
#include "model/resources/BuildLayout.h"
#include "model/resources/ResourceKinds.h"

namespace {

// How the device image stands against the circuits; false when that could not be told.
bool lookAtBuild(const ProjectFilesLook::Asked& asked, ProjectFilesLook& look) {
    const std::string image = build_layout::imagePath(asked.folder);
    // The files may change under us (a build unpacking, the user saving); a vanished file leaves the last facts.
    const auto cannotCheck = [&asked](const EntryResult& answer) {
        ostrel::log << ostrel::WARNING << "Cannot check the last build of " << asked.projectName << ": "
                    << answer.message() << std::endl;
        return false;
    };
    bool built = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(image, built); !looked.ok()) {
        return cannotCheck(looked);
    }
    if (!built) {
        look.lastBuildState = 2;
        return true;
    }
    // Only looked at: whatever is at the project's path now (another folder, when it was moved) gets nothing made in
    // it, and a file in the circuit folder's place holds no circuit that could be newer than the build.
    const std::string circuitFolder = asked.folder + "/" + resource_kind::CIRCUIT;
    std::vector<std::string> circuits;
    if (ostrel::disk_entries::isFolder(circuitFolder)) {
        const std::string extension = resource_kind::extensionOf(resource_kind::CIRCUIT);
        if (const EntryResult listed = ostrel::disk_entries::listFiles(circuitFolder, extension, circuits);
            !listed.ok()) {
            return cannotCheck(listed);
        }
    }
    FileTimePoint imageTime;
    if (const EntryResult timed = ostrel::disk_entries::getFileModificationTime(image, imageTime); !timed.ok()) {
        return cannotCheck(timed);
    }
    look.lastBuildDate = ostrel::time_text::date(imageTime);
    look.lastBuildTime = ostrel::time_text::time(imageTime);
    look.lastBuildState = 0;
    for (const std::string& name : circuits) {
        const std::string circuit = circuitFolder + "/" + resource_kind::fileNameOf(resource_kind::CIRCUIT, name);
        FileTimePoint circuitTime;
        if (const EntryResult timed = ostrel::disk_entries::getFileModificationTime(circuit, circuitTime);
            !timed.ok()) {
            return cannotCheck(timed);
        }
        if (circuitTime > imageTime) {
            look.lastBuildState = 1;
            return true;
        }
    }
    // A circuit's time may be set back (a copy that keeps times, a restore): the image the page built is up to date
    // only while the circuits it was built from are as they were read.
    if (asked.builtImage && asked.builtFrom && *asked.builtImage == FileLooks::lookAt(image) &&
        !asked.builtFrom->circuitFiles.matchDisk()) {
        look.lastBuildState = 1;
    }
    return true;
}

} // namespace

ProjectFilesLook ProjectFilesLook::take(const Asked& asked) {
    ProjectFilesLook look;
    bool exists = false;
    // A folder whose presence cannot be told (a permission on the way) is not called gone.
    look.folderGone = ostrel::disk_entries::pathExists(asked.folder, exists).ok() && !exists;
    if (!look.folderGone && asked.counted) {
        look.counted = asked.counted;
        look.countedChanged = !asked.counted->circuitFolder.matchDisk() || !asked.counted->circuitFiles.matchDisk();
    }
    look.buildChecked = lookAtBuild(asked, look);
    return look;
}
