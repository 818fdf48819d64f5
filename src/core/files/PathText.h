#pragma once

#include <optional>
#include <string>
#include <vector>

// Paths as text. Paths are Linux paths ('/' only) and are handled as byte strings, never re-encoded. Text only,
// except the canonical forms, which look at the disk for the links on a path's way.
class PathText {
public:
    // The extension of the file name, its '.' included; empty for none, for ".profile", "." and "..".
    std::string getFileExtension(const std::string& path) const;
    // The file name without its extension.
    std::string getFileName(const std::string& path) const;
    // The path up to the end of its next-to-last component.
    std::string getParentPath(const std::string& path) const;
    // Every backslash turned into '/'; nothing else changes.
    std::string normalizePath(std::string path) const;
    // The pieces appended one after the other (an absolute piece starts over), then normalised.
    std::string joinPaths(std::vector<std::string> pieces) const;
    // The path relative to the project folder when it lies inside it (symbolic links resolved), else unchanged.
    std::string relativizeToProject(const std::string& path, const std::string& projectFolder) const;
    // A relative path joined onto the project folder; anything else unchanged.
    std::string resolveFromProject(const std::string& path, const std::string& projectFolder) const;
    // The path made absolute, its symbolic links resolved as far as it exists and its "." and ".." pieces taken
    // away: the file that opening it would reach. The path made absolute and normal when that cannot be worked out.
    std::string resolvedPath(const std::string& path) const;
    // Whether the file the path reaches (see resolvedPath) lies inside the folder, resolved the same way. False when
    // either cannot be resolved: a path is only taken to be inside when that is known.
    bool liesInside(const std::string& path, const std::string& folder) const;
    // The longest leading part of the path that exists replaced by its canonical form (links resolved), the rest
    // appended, the whole made lexically normal; none when the disk cannot tell.
    std::optional<std::string> weaklyCanonical(const std::string& path) const;
};
