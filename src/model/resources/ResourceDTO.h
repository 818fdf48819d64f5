#pragma once

#include <memory>
#include <utility>

#include "model/resources/Resource.h"

// Handle on an open document. `resource` is empty when the file could not be parsed.
class ResourceDTO {
public:
    ResourceDTO() = default;
    explicit ResourceDTO(std::shared_ptr<Resource> resource) : resource(std::move(resource)) {}
    virtual ~ResourceDTO() = default;

    std::shared_ptr<Resource> resource;
};
