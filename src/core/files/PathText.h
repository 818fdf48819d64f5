#pragma once

#include <optional>
#include <string>
#include <vector>

// Paths as text. Paths are Linux paths ('/' only) and are handled as byte strings, never re-encoded. Text only,
// except the canonical forms, which look at the disk for the links on a path's way.
namespace ostrel::path_text {

// The extension of the file name, its '.' included; empty for none, for ".profile", "." and "..".
std::string getFileExtension(const std::string& path);
// The file name without its extension.
std::string getFileName(const std::string& path);
// The path up to the end of its next-to-last component.
std::string getParentPath(const std::string& path);
// The last component, its extension included ("b.yml" of "/a/b.yml"); empty when the path ends in a separator.
std::string getLastComponent(const std::string& path);
// Whether the path starts at the root.
bool isAbsolute(const std::string& path);
// Whether the path names no component below a root: "/" alone, or nothing at all.
bool isRoot(const std::string& path);
// The path without "." and ".." components and doubled separators, by its text alone ("/a/./b/../c" is "/a/c").
std::string lexicallyNormal(const std::string& path);
// The folder a path names, made absolute against the working folder and lexically normal, without a trailing
// separator: its last component is the folder's own name, its parent path the folder it lies in. None for an empty
// path or when the working folder cannot be told. Text only: no link is followed.
std::optional<std::string> absoluteFolder(const std::string& path);
// Every backslash turned into '/'; nothing else changes.
std::string normalizePath(std::string path);
// The pieces appended one after the other (an absolute piece starts over), then normalised.
std::string joinPaths(std::vector<std::string> pieces);
// The path relative to the project folder when it lies inside it (symbolic links resolved), else unchanged.
std::string relativizeToProject(const std::string& path, const std::string& projectFolder);
// A relative path joined onto the project folder; anything else unchanged.
std::string resolveFromProject(const std::string& path, const std::string& projectFolder);
// The path made absolute, its symbolic links resolved as far as it exists and its "." and ".." pieces taken
// away: the file that opening it would reach. The path made absolute and normal when that cannot be worked out.
std::string resolvedPath(const std::string& path);
// Whether the file the path reaches (see resolvedPath) lies inside the folder, resolved the same way. False when
// either cannot be resolved: a path is only taken to be inside when that is known.
bool liesInside(const std::string& path, const std::string& folder);
// The longest leading part of the path that exists replaced by its canonical form (links resolved), the rest
// appended, the whole made lexically normal; none when the disk cannot tell.
std::optional<std::string> weaklyCanonical(const std::string& path);

} // namespace ostrel::path_text
