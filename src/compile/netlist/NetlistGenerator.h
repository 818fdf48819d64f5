#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "compile/netlist/NetlistFlattener.h"
#include "model/Netlist.h"
#include "model/ProjectSpec.h"

class ResourceService;

// From a project's top circuit to the netlist file a build submits.
namespace ostrel_algo {

// A block's source file that lies outside the project folder and that the user has not agreed to send.
class SourceOutsideProject : public std::runtime_error {
public:
    explicit SourceOutsideProject(const std::string& file);
    const std::string& file() const { return path; }

private:
    std::string path;
};

// The netlist of a flattened circuit: every net with the component pins on it (nets without any get an empty list),
// and every component with its pins and its attributes but "Name". Verilog and C blocks also carry their source
// text, read from their "FileName" resolved against the project folder, under "Content"; a source that cannot be
// read fails with std::runtime_error. A source outside the project folder (links followed, ".." applied) is read
// only when `allowedOutside` names it as path_text::resolvedPath gives it; any other fails with
// SourceOutsideProject before it is read.
Netlist buildNetlist(const IntermediateNetlist& flattened, const std::string& projectFolder,
                     const std::vector<std::string>& allowedOutside = {});

// The source files the netlist of the project's top circuit would read from outside the project folder, resolved
// (see path_text::resolvedPath), sorted and each once. Reads no file.
std::vector<std::string> sourcesOutsideProject(const ProjectSpec& projectSpec);

// The netlist file of the project's top circuit, as generateNetlist writes it, for the caller to store. Fails as
// generateNetlist does, and writes nothing.
std::vector<char> netlistFileContent(const ProjectSpec& projectSpec,
                                     const std::vector<std::string>& allowedOutside = {});

// Flattens the project's top circuit (an empty one when the project has none of that name), checks it and writes
// its netlist to its place in the project folder (see BuildLayout). Fails with std::runtime_error "Incorrect circuit."
// when the checks find an error, writing nothing, with SourceOutsideProject for a source outside the project that
// `allowedOutside` does not name, and with an error naming the file when it cannot be written.
void generateNetlist(const ProjectSpec& projectSpec, ResourceService& resourceService,
                     const std::vector<std::string>& allowedOutside = {});

} // namespace ostrel_algo
