#pragma once

#include "model/files/ResourceParser.h"

// Reader of configuration files into a `Configuration`. The size argument is not used.
class StudioConfigurationParser : public ResourceParser {
public:
    ~StudioConfigurationParser() override = default;
    std::unique_ptr<Resource> parse(std::ifstream& stream, std::uint64_t size) override;
};
