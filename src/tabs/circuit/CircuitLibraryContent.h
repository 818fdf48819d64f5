#pragma once

#include <string>
#include <vector>

#include "editor/EditorEvents.h"
#include "model/items/DesignItemSpec.h"

class CircuitItemsSpec;

// What the circuit component library lists, and what choosing a row of it asks of the editor.
namespace circuit_library {

// A listed item kind: its tree id and its shown name.
struct Component {
    std::string typeName;
    std::string displayName;

    bool operator==(const Component&) const = default;
};

// A folder of the library; its name is both its tree id and its shown text.
struct Folder {
    std::string name;
    std::vector<Component> components;

    bool operator==(const Folder&) const = default;
};

// The folders, in the order shown.
const std::vector<std::string>& folderNames();

// Every folder, in order, with the kinds that are listed in the library and filed under it, in catalogue order.
// Kinds whose category names no folder are left out.
std::vector<Folder> collectFolders(const std::vector<DesignItemSpec>& specs);

// The editor state for a chosen row, given by its path of ids from the root: a component row (root, folder, kind)
// places that kind; anything else, and a kind the catalogue does not know, returns to selecting and moving.
EditorState stateForPath(const std::vector<std::string>& path, const CircuitItemsSpec& catalogue);

} // namespace circuit_library
