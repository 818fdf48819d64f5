#include "device/recording/LogFileNaming.h"

#include "core/FileSystemInterface.h"

#include <cstdint>

LogFileName chooseLogFile(const FileSystemInterface& fileSystem, const std::string& projectFolder,
                          const std::string& logSetupName, bool overwrite) {
    auto pathOf = [&](const std::string& name) {
        return fileSystem.joinPaths({projectFolder, "log", name + ".oslog"});
    };
    LogFileName result{pathOf(logSetupName), logSetupName};
    if (overwrite) {
        return result;
    }
    for (std::uint64_t counter = 1; fileSystem.pathExists(result.path); ++counter) {
        result.name = logSetupName + std::to_string(counter);
        result.path = pathOf(result.name);
    }
    return result;
}
