/*
 * Decides what a path addresses from the number of its segments and the first one, and the getters
 * pick their segment by that shape. The checks come before any indexing, so a short or empty path
 * is never read past its end.
 */
#include "model/resources/ResourcePath.h"

#include <utility>

namespace {
const char* const PROJECTS = "projects";
const char* const DEVICES = "devices";
} // namespace

// Root and extension are both strings, so swapping them at a call still compiles.
ResourcePath::ResourcePath(std::vector<std::string> segments, std::string root, std::string extension)
    : segments(std::move(segments)), extension(std::move(extension)), root(std::move(root)) {}

ResourcePath::~ResourcePath() = default;

bool ResourcePath::isProject() const {
    return segments.size() == 2 && segments[0] == PROJECTS;
}

bool ResourcePath::isResource() const {
    return segments.size() == 4 && segments[0] == PROJECTS;
}

bool ResourcePath::isDevice() const {
    return segments.size() == 2 && segments[0] == DEVICES;
}

std::string ResourcePath::getName() const {
    if (isProject() || isDevice()) {
        return segments[1];
    }
    if (isResource()) {
        return segments[3];
    }
    return {};
}

std::string ResourcePath::getProjectName() const {
    if (isProject() || isResource()) {
        return segments[1];
    }
    return {};
}

std::string ResourcePath::getResourceKind() const {
    if (isResource()) {
        return segments[2];
    }
    return {};
}

// The leading "projects" is not part of the result: root "/work" with projects, demo, log, run1
// and extension "oslog" gives "/work/demo/log/run1.oslog".
std::string ResourcePath::getUrl() const {
    if (isProject()) {
        return root + "/" + segments[1];
    }
    if (isResource()) {
        return root + "/" + segments[1] + "/" + segments[2] + "/" + segments[3] + "." + extension;
    }
    return {};
}
