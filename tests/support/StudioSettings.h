#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel_test {

// The studio's settings file as the studio writes one: the project folders it opens at start, and the build token.
inline std::string studioSettings(const std::vector<std::filesystem::path>& projects, const std::string& token = "") {
    std::string listed;
    for (const std::filesystem::path& folder : projects) {
        listed += "  - " + folder.string() + "\n";
    }
    return "projects:\n" + (listed.empty() ? std::string("  []\n") : listed) + "tokenId: \"" + token +
           "\"\ndarkMode: false\ndeviceNames:\n  {}\n";
}

// Where the studio reads its settings, under the folder XDG_CONFIG_HOME names.
inline std::filesystem::path studioSettingsFile(const std::filesystem::path& configHome) {
    return configHome / "OstrelStudio" / "app_cfg.yml";
}

} // namespace ostrel_test
