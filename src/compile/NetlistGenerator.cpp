/*
 * Turns a project's top circuit into the netlist file of a build. generateNetlist flattens the
 * hierarchy, checks the result, has buildNetlist convert it in memory and saves it through the
 * resource service. Each step fails by exception, and saving comes last, so a failed check or an
 * unreadable block source leaves an earlier netlist file as it was.
 */
#include "compile/NetlistGenerator.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "compile/CircuitChecks.h"
#include "model/files/NetlistSerializer.h"
#include "model/resources/ResourceDTO.h"
#include "model/sources/BlockSourceReader.h"
#include "project/ResourceService.h"

namespace ostrel_algo {

Netlist buildNetlist(const IntermediateNetlist& flattened, const std::string& projectFolder) {
    const FileSystemInterface fileSystem;
    Netlist netlist;
    for (const auto& [name, net] : flattened.nets) {
        // Indexing creates the entry, so a net without pads is still listed.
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
        // Set after the attributes are copied, so the source text replaces an attribute already
        // called "Content".
        if (component.type == "Block" || component.type == "CBlock") {
            const auto file = item.attributes.find("FileName");
            const std::string path = fileSystem.resolveFromProject(
                file == item.attributes.end() ? std::string() : file->second, projectFolder);
            // Size-checked: the path comes from the circuit file and may name a pipe, a device or a huge file.
            component.attributes["Content"] = ostrel::readBlockSource(path);
        }
        component.pins.reserve(item.spec.pads.size());
        for (std::size_t i = 0; i < item.spec.pads.size(); ++i) {
            // Pins are numbered by their position in the spec, from 0: a part with three pads gets
            // 0, 1 and 2.
            component.pins.push_back({static_cast<std::int32_t>(i), item.spec.pads[i].type, component.name});
        }
        netlist.components.push_back(std::move(component));
    }
    return netlist;
}

void generateNetlist(const ProjectSpec& projectSpec, ResourceService& resourceService) {
    const auto top = projectSpec.circuits.find(projectSpec.topSheet);
    Circuit circuit = top == projectSpec.circuits.end() ? Circuit() : *top->second;
    // Starts empty on each call, so no result is carried over from an earlier build.
    std::map<std::string, IntermediateNetlist> solved;
    const IntermediateNetlist flattened = _getHierarchicalNetlist(circuit, projectSpec.circuits, projectSpec, solved);
    if (hasErrors(checkCircuit(flattened))) {
        throw std::runtime_error("Incorrect circuit.");
    }
    const ResourceDTO netlist(std::make_shared<Netlist>(buildNetlist(flattened, projectSpec.projectUrl)));
    NetlistSerializer serializer;
    // Joined as plain text, the slash coming from NETLIST_FILE: "/work/demo" gives
    // "/work/demo/tmp/netlist/netlist.yml".
    const std::string path = projectSpec.projectUrl + NETLIST_FILE;
    // The build would otherwise submit a missing or stale netlist as if all were well.
    if (!resourceService.save(serializer, path, netlist)) {
        throw std::runtime_error("Could not write the netlist file " + path);
    }
}

} // namespace ostrel_algo
