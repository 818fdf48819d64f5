#pragma once

#include <string>
#include <vector>

// Address of everything the explorer shows: a project, a kind folder of a project, a resource file, or a unit.
//
// Meaningful shapes of `segments`:
//   "projects", P                 the project P
//   "projects", P, kind           the kind folder of P (addresses nothing on its own)
//   "projects", P, kind, name     one resource file
//   "devices", D                  the connected unit D (its serial number)
// Any other shape addresses nothing, and every getter gives empty text for it.
class ResourcePath {
public:
    ResourcePath() = default;
    // Root comes before extension.
    ResourcePath(std::vector<std::string> segments, std::string root, std::string extension);
    virtual ~ResourcePath();

    ResourcePath(const ResourcePath&) = default;
    ResourcePath& operator=(const ResourcePath&) = default;
    ResourcePath(ResourcePath&&) = default;
    ResourcePath& operator=(ResourcePath&&) = default;

    std::string getName() const;
    std::string getProjectName() const;
    std::string getResourceKind() const;
    // Joined with "/" and never normalised: root "/" P for a project, root "/" P "/" kind "/" name "." extension
    // for a resource, empty for everything else.
    std::string getUrl() const;

    std::vector<std::string> segments;
    std::string extension; // without the dot; empty for projects, kind folders and units
    std::string root;      // the folder that holds the project folder

private:
    bool isProject() const;
    bool isResource() const;
    bool isDevice() const;
};
