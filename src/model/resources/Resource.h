#pragma once

#include <utility>

#include "model/resources/ResourcePath.h"

// Base of every document read from or written to a file; the path is the document's identity.
class Resource {
public:
    Resource() = default;
    explicit Resource(ResourcePath path) : path(std::move(path)) {}
    virtual ~Resource();

    Resource(const Resource&) = default;
    Resource& operator=(const Resource&) = default;
    Resource(Resource&&) = default;
    Resource& operator=(Resource&&) = default;

    ResourcePath path;
};
