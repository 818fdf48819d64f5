#pragma once

#include <vector>

#include "model/resources/Resource.h"

// Writer of one document file format.
//
// `serialize(resource)` gives the complete file content (no terminating zero, no extra final line break); the
// resource must be of the writer's kind and is not checked. `serialize()` gives the content of the kind's empty
// document, which must equal `serialize` of a default-constructed document.
class ResourceSerializer {
public:
    virtual ~ResourceSerializer() = default;
    virtual std::vector<char> serialize(const Resource& resource) = 0;
    virtual std::vector<char> serialize() = 0;
};
