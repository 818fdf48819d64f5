#pragma once

#include "model/files/ResourceSerializer.h"

// Writer of the per-user settings file (app_cfg.yml): always the four keys projects, tokenId, darkMode and
// deviceNames, in that order. The device names follow the map's iteration order.
class ApplicationConfigSerializer : public ResourceSerializer {
public:
    ~ApplicationConfigSerializer() override = default;
    std::vector<char> serialize(const Resource& resource) override;
    std::vector<char> serialize() override;
};
