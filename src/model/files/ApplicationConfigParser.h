#pragma once

#include "model/files/ResourceParser.h"

// Reader of the per-user settings file (app_cfg.yml) into an `ApplicationConfig`.
//
// Never gives an empty result: either the configuration (keys that are absent keep their defaults, unknown keys are
// ignored) or a failure, in the YAML library's words, for content that is not YAML or has the wrong shape. A stream
// that is already failed fails too, so that an unreadable file is never taken for a file of defaults and later written
// over.
class ApplicationConfigParser : public ResourceParser {
public:
    ~ApplicationConfigParser() override = default;

protected:
    DocumentRead readStream(std::istream& stream, std::uint64_t size) override;
};
