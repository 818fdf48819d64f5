#pragma once

#include <string>

// Where a build keeps its files inside a project folder, named here and read everywhere else, as the resource kinds
// are in ResourceKinds. Compared case-sensitively.
namespace build_layout {

// The build folder, below the project folder: the result of the last build as the build service sent it (the entries
// of its archive keep these names), the device image a unit boots and the interface description, the design's signals
// and parameters with their registers.
inline constexpr const char* BUILD_FOLDER = "build";
inline constexpr const char* IMAGE = "Ostrel.bin";
inline constexpr const char* INTERFACE = "interface.yml";
// Those two of the project whose folder is `projectFolder`.
std::string imagePath(const std::string& projectFolder);
std::string interfacePath(const std::string& projectFolder);

// The scratch folder, below the project folder, with what a build works with: the netlist in a folder of its own (the
// netlist's name is also the one entry of the upload archive), the upload archives, the received result.
inline constexpr const char* SCRATCH_FOLDER = "tmp";
inline constexpr const char* NETLIST_FOLDER = "netlist";
inline constexpr const char* NETLIST = "netlist.yml";
// The netlist, relative to the project folder, and in the project whose folder is `projectFolder`.
std::string netlistInProject();
std::string netlistPath(const std::string& projectFolder);

} // namespace build_layout
