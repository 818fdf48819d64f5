#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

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
};
