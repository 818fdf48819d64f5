#include "model/resources/ApplicationConfig.h"

#include <algorithm>
#include <optional>

#include "core/files/DiskEntries.h"
#include "core/files/PathText.h"

namespace {

// Absolute, lexically normal form of a path that need not exist, without a trailing separator.
std::string resolvedText(const std::string& path) {
    const std::optional<std::string> resolved = ostrel::path_text::weaklyCanonical(path);
    if (!resolved) {
        return {};
    }
    std::string text = *resolved;
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// Whether the path names something; false as well when that cannot be told.
bool existsOnDisk(const std::string& path) {
    bool exists = false;
    return ostrel::disk_entries::pathExists(path, exists).ok() && exists;
}

} // namespace

void ApplicationConfig::removeProject(const std::string& folder) {
    if (folder.empty()) {
        return;
    }
    if (existsOnDisk(folder)) {
        std::erase_if(projects,
                      [&](const std::string& entry) { return ostrel::disk_entries::sameEntry(entry, folder); });
        return;
    }
    const std::string gone = resolvedText(folder);
    if (gone.empty()) {
        return;
    }
    std::erase_if(projects,
                  [&](const std::string& entry) { return !existsOnDisk(entry) && resolvedText(entry) == gone; });
}
