#include "compile/netlist/NetlistGenerator.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

#include "compile/netlist/CircuitChecks.h"
#include "core/files/PathText.h"
#include "model/files/build/NetlistSerializer.h"
#include "model/resources/BuildLayout.h"
#include "model/resources/ResourceDTO.h"
#include "model/sources/BlockSourceReader.h"
#include "project/ResourceService.h"

namespace ostrel_algo {

namespace {

bool isBlock(const DesignItem& item) {
    return item.spec.typeName == "Block" || item.spec.typeName == "CBlock";
}

std::string sourceFileOf(const DesignItem& item, const std::string& projectFolder) {
    const auto file = item.attributes.find("FileName");
    return ostrel::path_text::resolveFromProject(file == item.attributes.end() ? std::string() : file->second,
                                                 projectFolder);
}

// The blocks of the top circuit and of every circuit its sheets show, directly or through other sheets: those that
// flattening gives. Only the circuits as the spec holds them are looked at; no pin is fitted, so no source is read.
std::vector<const DesignItem*> blocksUnderTop(const ProjectSpec& projectSpec) {
    std::vector<const DesignItem*> blocks;
    std::set<std::string> reached{projectSpec.topSheet};
    std::vector<std::string> toVisit{projectSpec.topSheet};
    while (!toVisit.empty()) {
        const auto found = projectSpec.circuits.find(toVisit.back());
        toVisit.pop_back();
        if (found == projectSpec.circuits.end() || !found->second) {
            continue; // a sheet naming a circuit the project lacks gives nothing
        }
        for (const auto& [key, item] : found->second->items) {
            if (isBlock(item)) {
                blocks.push_back(&item);
            } else if (item.spec.typeName == "HierarchicalSheet") {
                const auto shown = item.attributes.find("HierarchicalSheet");
                const std::string name = shown == item.attributes.end() ? std::string() : shown->second;
                if (reached.insert(name).second) {
                    toVisit.push_back(name);
                }
            }
        }
    }
    return blocks;
}

IntermediateNetlist flattenTop(const ProjectSpec& projectSpec) {
    const auto top = projectSpec.circuits.find(projectSpec.topSheet);
    Circuit circuit = top == projectSpec.circuits.end() ? Circuit() : *top->second;
    std::map<std::string, IntermediateNetlist> solved;
    return _getHierarchicalNetlist(circuit, projectSpec.circuits, projectSpec, solved);
}

// The netlist of the top circuit once it passes its checks.
Netlist checkedNetlist(const ProjectSpec& projectSpec, const std::vector<std::string>& allowedOutside) {
    const IntermediateNetlist flattened = flattenTop(projectSpec);
    if (hasErrors(checkCircuit(flattened))) {
        throw std::runtime_error("Incorrect circuit.");
    }
    return buildNetlist(flattened, projectSpec.projectUrl, allowedOutside);
}

} // namespace

SourceOutsideProject::SourceOutsideProject(const std::string& file)
    : std::runtime_error("The source " + file + " lies outside the project folder and was not agreed to be sent."),
      path(file) {}

std::vector<std::string> sourcesOutsideProject(const ProjectSpec& projectSpec) {
    std::set<std::string> outside;
    // Asked on the window's thread before a build: flattening would read every block's source to fit its pins.
    for (const DesignItem* block : blocksUnderTop(projectSpec)) {
        const std::string path = sourceFileOf(*block, projectSpec.projectUrl);
        if (!path.empty() && !ostrel::path_text::liesInside(path, projectSpec.projectUrl)) {
            outside.insert(ostrel::path_text::resolvedPath(path));
        }
    }
    return std::vector<std::string>(outside.begin(), outside.end());
}

Netlist buildNetlist(const IntermediateNetlist& flattened, const std::string& projectFolder,
                     const std::vector<std::string>& allowedOutside) {
    Netlist netlist;
    for (const auto& [name, net] : flattened.nets) {
        std::vector<NetlistComponentPin>& pins = netlist.nets[name];
        pins.reserve(net.componentPads.size());
        for (const NetlistPad& pad : net.componentPads) {
            pins.push_back({pad.number, pad.pinType, pad.owner});
        }
    }
    netlist.components.reserve(flattened.items.size());
    for (const CircuitItem& item : flattened.items) {
        NetlistComponent component;
        component.type = item.spec.typeName;
        const auto name = item.attributes.find("Name");
        component.name = name == item.attributes.end() ? std::string() : name->second;
        component.attributes = item.attributes;
        component.attributes.erase("Name");
        if (isBlock(item)) {
            const std::string path = sourceFileOf(item, projectFolder);
            // The circuit file may come from anyone: what it names outside the project is sent only as agreed.
            if (!path.empty() && !ostrel::path_text::liesInside(path, projectFolder)) {
                const std::string resolved = ostrel::path_text::resolvedPath(path);
                if (std::find(allowedOutside.begin(), allowedOutside.end(), resolved) == allowedOutside.end()) {
                    throw SourceOutsideProject(resolved);
                }
            }
            // Size-checked: the path comes from the circuit file and may name a pipe, a device or a huge file.
            component.attributes["Content"] = ostrel::readBlockSource(path);
        }
        component.pins.reserve(item.spec.pads.size());
        for (std::size_t i = 0; i < item.spec.pads.size(); ++i) {
            component.pins.push_back({static_cast<std::int32_t>(i), item.spec.pads[i].type, component.name});
        }
        netlist.components.push_back(std::move(component));
    }
    return netlist;
}

std::vector<char> netlistFileContent(const ProjectSpec& projectSpec, const std::vector<std::string>& allowedOutside) {
    return NetlistSerializer().serialize(checkedNetlist(projectSpec, allowedOutside));
}

void generateNetlist(const ProjectSpec& projectSpec, ResourceService& resourceService,
                     const std::vector<std::string>& allowedOutside) {
    const ResourceDTO netlist(std::make_shared<Netlist>(checkedNetlist(projectSpec, allowedOutside)));
    NetlistSerializer serializer;
    const std::string path = build_layout::netlistPath(projectSpec.projectUrl);
    // The build would otherwise submit a missing or stale netlist as if all were well.
    if (!resourceService.save(serializer, path, netlist)) {
        throw std::runtime_error("Could not write the netlist file " + path);
    }
}

} // namespace ostrel_algo
