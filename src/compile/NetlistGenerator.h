#pragma once

#include <string>

#include "compile/NetlistFlattener.h"
#include "core/FileSystemInterface.h"
#include "model/Netlist.h"
#include "model/ProjectSpec.h"

class ResourceService;

// From a project's top circuit to the netlist file a build submits.
namespace ostrel_algo {

// Where the netlist of a project is written, below its folder.
inline constexpr const char* NETLIST_FILE = "/tmp/netlist/netlist.yml";

// The netlist of a flattened circuit: every net with the component pins on it (nets without any get an empty list),
// and every component with its pins and its attributes but "Name". Verilog and C blocks also carry their source
// text, read from their "FileName" resolved against the project folder, under "Content"; a source that cannot be
// read fails with std::runtime_error.
Netlist buildNetlist(const IntermediateNetlist& flattened, const std::string& projectFolder);

// Flattens the project's top circuit (an empty one when the project has none of that name), checks it and writes
// its netlist to the project folder's tmp/netlist/netlist.yml. Fails with std::runtime_error "Incorrect circuit."
// when the checks find an error, writing nothing, and with an error naming the file when it cannot be written.
void generateNetlist(const ProjectSpec& projectSpec, ResourceService& resourceService);

} // namespace ostrel_algo
