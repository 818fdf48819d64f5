#pragma once

#include "model/files/ResourceParser.h"

// Reader of the per-user settings file (app_cfg.yml) into an `ApplicationConfig`.
//
// Never gives an empty result: either the configuration (keys that are absent keep their defaults, unknown keys are
// ignored) or an exception for content that is not YAML or has the wrong shape. A stream that is already failed
// raises too, so that an unreadable file is never taken for a file of defaults and later written over. The size is
// not used.
class ApplicationConfigParser : public ResourceParser {
public:
    ~ApplicationConfigParser() override = default;
    std::unique_ptr<Resource> parse(std::istream& stream, std::uint64_t size) override;
};
