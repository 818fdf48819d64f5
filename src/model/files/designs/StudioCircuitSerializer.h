#pragma once

#include "model/files/ResourceSerializer.h"

// Writes a Circuit as a circuit file: `is_main`, then `widgets`.
class StudioCircuitSerializer : public ResourceSerializer {
public:
    ~StudioCircuitSerializer() override = default;

    std::vector<char> serialize(const Resource& resource) override;
    std::vector<char> serialize() override;
};
