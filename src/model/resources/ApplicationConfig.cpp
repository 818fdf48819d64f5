#include "model/resources/ApplicationConfig.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Absolute, lexically normal form of a path that need not exist, without a trailing separator.
std::string resolvedText(const std::string& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    if (error) {
        return {};
    }
    std::string text = resolved.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

bool existsOnDisk(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

} // namespace

void ApplicationConfig::removeProject(const std::string& folder) {
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    const fs::path target = fs::canonical(folder, error);
    if (!error) {
        std::erase_if(projects, [&target](const std::string& entry) {
            std::error_code entryError;
            return fs::equivalent(entry, target, entryError) && !entryError;
        });
        return;
    }
    const std::string gone = resolvedText(folder);
    if (gone.empty()) {
        return;
    }
    std::erase_if(projects,
                  [&gone](const std::string& entry) { return !existsOnDisk(entry) && resolvedText(entry) == gone; });
}
