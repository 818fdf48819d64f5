#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/files/FileLooks.h"
#include "model/resources/Resource.h"

// Handle on an open document. `resource` is empty when the file could not be read or parsed; `refusal` then says why,
// as the user is to read it (with the line and column of the fault where the reader knows them, or naming the file
// when it could not be opened at all, `unopened` then set; or why it could not be read whole, `failed` then set: no
// fault of the file's, such as its size beyond the memory the studio may take), or is empty when the reader gave no
// reason.
class ResourceDTO {
public:
    ResourceDTO() = default;
    explicit ResourceDTO(std::shared_ptr<Resource> resource) : resource(std::move(resource)) {}
    virtual ~ResourceDTO() = default;

    std::shared_ptr<Resource> resource;
    std::string refusal;
    bool unopened = false;
    bool failed = false;
    // The resource a read that failed was of, so that its tab can open it again: the failure may not come again.
    std::vector<std::string> failedPath;
    // The resource ("projects", P, kind, NAME) the handle was read for, whatever came of the read; empty for a
    // document not read through the project's registry.
    std::vector<std::string> segments;
    // The file as it was when it was opened to be read: its stamp, or that nothing could be opened there. The
    // document holds what the file holds only while a look at the file finds the same; a save over a file that tells
    // otherwise would write over a change the document never saw. No path for a document not read from a file.
    FileLooks::Look readFrom;
};
