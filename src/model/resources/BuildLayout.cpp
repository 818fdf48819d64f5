/*
 * Composes the paths of build files from the folder and file names in the header, without touching
 * the disk.
 */
#include "model/resources/BuildLayout.h"

#include "core/files/PathText.h"

namespace build_layout {

std::string imagePath(const std::string& projectFolder) {
    return ostrel::path_text::joinPaths({projectFolder, BUILD_FOLDER, IMAGE});
}

std::string interfacePath(const std::string& projectFolder) {
    return ostrel::path_text::joinPaths({projectFolder, BUILD_FOLDER, INTERFACE});
}

std::string netlistInProject() {
    return ostrel::path_text::joinPaths({SCRATCH_FOLDER, NETLIST_FOLDER, NETLIST});
}

// Built on netlistInProject(), so the relative and the full path cannot drift apart.
std::string netlistPath(const std::string& projectFolder) {
    return ostrel::path_text::joinPaths({projectFolder, netlistInProject()});
}

} // namespace build_layout
