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

std::string PathText::getFileExtension(const std::string& path) const {
    return fs::path(path).extension().string();
}

std::string PathText::getFileName(const std::string& path) const {
    return fs::path(path).stem().string();
}

std::string PathText::getParentPath(const std::string& path) const {
    return fs::path(path).parent_path().string();
}

std::string PathText::normalizePath(std::string path) const {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string PathText::joinPaths(std::vector<std::string> pieces) const {
    fs::path joined;
    for (const std::string& piece : pieces) {
        joined /= piece;
    }
    return normalizePath(joined.string());
}

std::string PathText::relativizeToProject(const std::string& path, const std::string& projectFolder) const {
    if (path.empty() || projectFolder.empty()) {
        return path;
    }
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
    const std::string relative = fs::path(*canonicalPath).lexically_relative(*canonicalFolder).string();
    // Compared as text on purpose: a first folder named "..data" counts as outside as well.
    if (relative.empty() || relative.rfind("..", 0) == 0) {
        return path;
    }
    return normalizePath(relative);
}

std::string PathText::resolveFromProject(const std::string& path, const std::string& projectFolder) const {
    if (path.empty()) {
        return path;
    }
    if (!fs::path(path).has_root_directory() && !projectFolder.empty()) {
        return joinPaths({projectFolder, path});
    }
    return path;
}

std::string PathText::resolvedPath(const std::string& path) const {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(path), error);
    if (error) {
        return fs::path(path).lexically_normal().string();
    }
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal().string() : resolved.string();
}

bool PathText::liesInside(const std::string& path, const std::string& folder) const {
    const std::optional<fs::path> inner = absoluteCanonical(path);
    const std::optional<fs::path> outer = absoluteCanonical(folder);
    if (!inner || !outer) {
        return false;
    }
    const fs::path relative = inner->lexically_relative(*outer);
    return !relative.empty() && *relative.begin() != "..";
}

std::optional<std::string> PathText::weaklyCanonical(const std::string& path) const {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(fs::path(path), error);
    if (error) {
        return std::nullopt;
    }
    return canonical.string();
}
