#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "model/resources/ApplicationConfig.h"
#include "project/ApplicationConfigController.h"
#include "project/ProjectService.h"
#include "studio/qt/Builder.h"

namespace ostrel_test {

// Whether every project the studio's settings list is open: the listed projects open beside the window at start, and
// one that does not open leaves the list. A test waits for it before its first click, which would otherwise land where
// a project's rows come in a moment later.
inline bool listedProjectsOpen(Builder& builder) {
    const ApplicationConfig* config = builder.getApplicationConfigController().config.get();
    const std::vector<std::string> open = builder.getProjectService().getProjectNames();
    return config == nullptr ||
           std::all_of(config->projects.begin(), config->projects.end(), [&open](const std::string& folder) {
               const std::string name = std::filesystem::path(folder).lexically_normal().filename().string();
               return std::find(open.begin(), open.end(), name) != open.end();
           });
}

} // namespace ostrel_test
