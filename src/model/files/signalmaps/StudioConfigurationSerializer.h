#pragma once

#include "model/files/ResourceSerializer.h"

// Writer of configuration files from a `Configuration`.
class StudioConfigurationSerializer : public ResourceSerializer {
public:
    ~StudioConfigurationSerializer() override = default;
    std::vector<char> serialize(const Resource& resource) override;
    std::vector<char> serialize() override;
};
