#pragma once

#include "model/files/ResourceSerializer.h"

// Writer of log-setup files from a `LogSetup`.
class StudioLogSetupSerializer : public ResourceSerializer {
public:
    ~StudioLogSetupSerializer() override = default;
    std::vector<char> serialize(const Resource& resource) override;
    std::vector<char> serialize() override;
};
