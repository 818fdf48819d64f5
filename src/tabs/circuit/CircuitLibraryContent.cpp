/*
 * Groups the catalogue's item kinds under a fixed list of folders, and turns a chosen row's id
 * path into an editor state. The folder names are also the categories that specs are matched
 * against, so renaming one here drops the kinds still filed under the old name.
 */
#include "tabs/circuit/CircuitLibraryContent.h"

#include <algorithm>

#include "model/catalogue/CircuitItemsSpec.h"

namespace circuit_library {

namespace {

constexpr int moveMode = 0;
constexpr int placeMode = 4;

} // namespace

const std::vector<std::string>& folderNames() {
    static const std::vector<std::string> names{"Passive", "Sources", "Switches", "Signal Processing",
                                                "Digital", "IO",      "Motors",   "Batteries"};
    return names;
}

std::vector<Folder> collectFolders(const std::vector<DesignItemSpec>& specs) {
    std::vector<Folder> folders;
    // Folders are made before the specs are read, so a folder without kinds still appears, empty.
    for (const std::string& name : folderNames()) {
        folders.push_back({name, {}});
    }
    for (const DesignItemSpec& spec : specs) {
        if (!spec.inLibrary) {
            continue;
        }
        const auto folder = std::find_if(folders.begin(), folders.end(),
                                         [&spec](const Folder& candidate) { return candidate.name == spec.category; });
        if (folder != folders.end()) {
            folder->components.push_back({spec.typeName, spec.displayName});
        }
    }
    return folders;
}

EditorState stateForPath(const std::vector<std::string>& path, const CircuitItemsSpec& catalogue) {
    // Only the third id is looked up; a folder row has two ids and so gives {0, 0}.
    if (path.size() == 3) {
        if (const auto id = catalogue.findId(path[2])) {
            return {placeMode, static_cast<std::uint32_t>(*id)};
        }
    }
    return {moveMode, 0};
}

} // namespace circuit_library
