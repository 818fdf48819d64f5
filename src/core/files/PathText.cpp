/*
 * Takes paths apart, joins them and brings them to normal forms through std::filesystem. Moving a
 * path into and out of a project are two halves: one cuts the folder off by way of the canonical
 * forms, the other joins it back on as text. The calls that consult the system take an error code,
 * so a failed lookup ends in none, false or a fallback text, not in a filesystem exception.
 */
#include "core/files/PathText.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The path made absolute and weakly canonical; none when either cannot be done.
std::optional<fs::path> absoluteCanonical(const std::string& text) {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(text), error);
    // An empty text names nothing, so it must not pass for the working folder.
    if (text.empty() || error) {
        return std::nullopt;
    }
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error) {
        return std::nullopt;
    }
    return resolved;
}

} // namespace

namespace ostrel::path_text {

std::string getFileExtension(const std::string& path) {
    return fs::path(path).extension().string();
}

std::string getFileName(const std::string& path) {
    // Only the last extension goes: "a.tar.gz" gives "a.tar", and ".profile" stays whole.
    return fs::path(path).stem().string();
}

std::string getParentPath(const std::string& path) {
    return fs::path(path).parent_path().string();
}

std::string getLastComponent(const std::string& path) {
    return fs::path(path).filename().string();
}

bool isAbsolute(const std::string& path) {
    return fs::path(path).is_absolute();
}

bool isRoot(const std::string& path) {
    return !fs::path(path).has_relative_path();
}

std::string lexicallyNormal(const std::string& path) {
    return fs::path(path).lexically_normal().string();
}

std::optional<std::string> absoluteFolder(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    fs::path folder = fs::absolute(fs::path(path), error);
    if (error) {
        return std::nullopt;
    }
    folder = folder.lexically_normal();
    // A trailing separator outlives the normalising: "/a/b/" has an empty file name, and its
    // parent path is "/a/b". The root has no relative path and so keeps its only separator.
    if (!folder.has_filename() && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    return folder.string();
}

std::string normalizePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string joinPaths(std::vector<std::string> pieces) {
    fs::path joined;
    for (const std::string& piece : pieces) {
        joined /= piece;
    }
    return normalizePath(joined.string());
}

std::string relativizeToProject(const std::string& path, const std::string& projectFolder) {
    if (path.empty() || projectFolder.empty()) {
        return path;
    }
    // A relative path is returned before the disk is looked at.
    if (!fs::path(path).has_root_directory()) {
        return path;
    }
    const std::optional<std::string> canonicalPath = weaklyCanonical(path);
    if (!canonicalPath) {
        return path;
    }
    const std::optional<std::string> canonicalFolder = weaklyCanonical(projectFolder);
    if (!canonicalFolder) {
        return path;
    }
    // For the folder "/p", "/p/a/b.yml" gives "a/b.yml" and "/p" itself gives ".". The result is
    // empty when only one of the two is absolute.
    const std::string relative = fs::path(*canonicalPath).lexically_relative(*canonicalFolder).string();
    // Compared as text on purpose: a first folder named "..data" counts as outside as well.
    if (relative.empty() || relative.rfind("..", 0) == 0) {
        return path;
    }
    return normalizePath(relative);
}

std::string resolveFromProject(const std::string& path, const std::string& projectFolder) {
    if (path.empty()) {
        return path;
    }
    // Only a joined path has its backslashes turned; one with a root comes back untouched.
    if (!fs::path(path).has_root_directory() && !projectFolder.empty()) {
        return joinPaths({projectFolder, path});
    }
    return path;
}

std::string resolvedPath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(path), error);
    if (error) {
        return fs::path(path).lexically_normal().string();
    }
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    // The fallback drops ".." by text alone, so behind a link it may name another file.
    return error ? absolute.lexically_normal().string() : resolved.string();
}

bool liesInside(const std::string& path, const std::string& folder) {
    const std::optional<fs::path> inner = absoluteCanonical(path);
    const std::optional<fs::path> outer = absoluteCanonical(folder);
    if (!inner || !outer) {
        return false;
    }
    const fs::path relative = inner->lexically_relative(*outer);
    // Whole components are compared: "/a/bc" against "/a/b" gives "../bc" and is outside, while a
    // first folder named "..data" is inside, unlike in relativizeToProject. The folder counts as
    // inside itself, as ".".
    return !relative.empty() && *relative.begin() != "..";
}

std::optional<std::string> weaklyCanonical(const std::string& path) {
    std::error_code error;
    // The path is not made absolute first, so a relative one of which nothing exists stays
    // relative.
    const fs::path canonical = fs::weakly_canonical(fs::path(path), error);
    if (error) {
        return std::nullopt;
    }
    return canonical.string();
}

} // namespace ostrel::path_text
