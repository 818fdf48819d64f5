#pragma once

#include <string_view>

// Whether a name typed for a project or resource may become one segment of a file path. A name that is empty, "."
// or "..", or that holds a separator ('/' or a backslash, which the file layer turns into '/') or a NUL, would
// name a different place than the one folder or file it is meant to, so it is refused.
inline bool isValidPathSegmentName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}
