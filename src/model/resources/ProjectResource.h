#pragma once

#include <memory>

#include "model/files/ResourceSerializer.h"
#include "model/resources/ResourcePath.h"

// One registered resource file of a project with the writer of its kind.
struct ProjectResource {
    ResourcePath path;                              // complete: with root and extension
    std::unique_ptr<ResourceSerializer> serializer; // none for kinds the studio never writes
};
