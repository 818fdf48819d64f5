#pragma once

#include <utility>

#include "core/files/FileLooks.h"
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
    // The file the document was last read from or saved as (see ResourceDTO::readFrom), so that whoever saves it,
    // with or without its handle, never writes over a change it did not see; no path for a document the studio made
    // itself. Copies of the document carry it along.
    FileLooks::Look origin;
};
