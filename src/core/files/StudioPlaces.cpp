/*
 * Finds the executable's folder through the /proc/self/exe link and the settings folder through
 * the environment. getConfigPath falls back on getExePath, so it can raise that function's
 * exception too.
 */
#include "core/files/StudioPlaces.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <unistd.h>

#include "core/Logger.h"

namespace fs = std::filesystem;

namespace ostrel::studio_places {

std::string getExePath() {
    char target[4096];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    if (length < 0) {
        throw std::runtime_error("Failed to get executable path");
    }
    // readlink writes no closing zero, so the returned length bounds the string.
    return fs::path(std::string(target, static_cast<std::size_t>(length))).parent_path().string();
}

std::string getConfigPath(const std::string& applicationName) {
    fs::path folder;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_CONFIG_HOME counts as unset: with HOME=/home/u and the name "app", the folder
    // is then /home/u/.config/app.
    if (configHome != nullptr && *configHome != '\0') {
        folder = fs::path(configHome) / applicationName;
    } else if (home != nullptr) {
        folder = fs::path(home) / ".config" / applicationName;
    } else {
        ostrel::log << ostrel::WARNING
                    << "No per-user config location in the environment; falling back to the executable directory"
                    << std::endl;
        return getExePath();
    }
    try {
        // Also fails when the name exists as something other than a folder, which could not hold the settings.
        fs::create_directories(folder);
    } catch (const std::exception& error) {
        ostrel::log << ostrel::ERROR << "Could not create config directory " << folder.string() << ": " << error.what()
                    << std::endl;
        // HOME is not tried when the folder under XDG_CONFIG_HOME cannot be made.
        return getExePath();
    }
    return folder.string();
}

} // namespace ostrel::studio_places
