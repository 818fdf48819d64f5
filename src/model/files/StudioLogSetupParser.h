#pragma once

#include "model/files/ResourceParser.h"

// Reader of log-setup files into a `LogSetup`. The size argument is not used.
class StudioLogSetupParser : public ResourceParser {
public:
    ~StudioLogSetupParser() override = default;
    std::unique_ptr<Resource> parse(std::ifstream& stream, std::uint64_t size) override;
};
