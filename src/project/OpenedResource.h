#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/files/ReadableFile.h"
#include "model/resources/ResourcePath.h"

// A resource's file opened once for reading on its way from the user's click to its tab: its size decides where it is
// read, and a reader that reads opened files reads this very open file, so that the disk is not asked again.
struct OpenedResource {
    // "projects", P, kind, NAME.
    std::vector<std::string> segments;
    // The complete path of the registered file.
    ResourcePath path;
    // Null when the resource is not registered; not open, with why, when the file could not be opened.
    std::shared_ptr<const ReadableFile> file;

    // The file's length when it was opened; -1 when it was not.
    std::int64_t size() const { return file ? file->size() : -1; }
};
