#include "device/recording/LogFileNaming.h"

#include "core/files/DiskEntries.h"
#include "core/files/PathText.h"
#include "model/resources/ResourceKinds.h"

#include <cstdint>

LogFileName chooseLogFile(const std::string& projectFolder, const std::string& logSetupName, bool overwrite) {
    auto pathOf = [&](const std::string& name) {
        return ostrel::path_text::joinPaths(
            {projectFolder, resource_kind::LOG, resource_kind::fileNameOf(resource_kind::LOG, name)});
    };
    LogFileName result{pathOf(logSetupName), logSetupName};
    if (overwrite) {
        return result;
    }
    // A name whose file cannot be looked at ends the search: the recording refuses what is at it, saying why.
    bool taken = false;
    for (std::uint64_t counter = 1; ostrel::disk_entries::pathExists(result.path, taken).ok() && taken; ++counter) {
        result.name = logSetupName + std::to_string(counter);
        result.path = pathOf(result.name);
    }
    return result;
}
