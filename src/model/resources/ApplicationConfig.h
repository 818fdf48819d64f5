#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "model/resources/Resource.h"

// The per-user settings of the studio.
class ApplicationConfig : public Resource {
public:
    ~ApplicationConfig() override = default;

    // Drops every entry of `projects` that is the same folder on disk as `folder`, however either is spelled
    // (relative, trailing separator, through a symbolic link). When `folder` no longer exists, entries that no
    // longer exist either and resolve to the same absolute text are dropped instead, so a project deleted behind
    // the studio's back can still be forgotten. The order of the remaining entries is kept.
    void removeProject(const std::string& folder);

    std::vector<std::string> projects;                        // in the order they were opened
    std::unordered_map<std::string, std::string> deviceNames; // serial number to display name
    std::string tokenId;                                      // build-service token: a secret, never to be logged
    // The build service chosen in the settings, "https://host:port"; empty for the one the environment names.
    std::string buildService;
    bool darkMode = false;
};
