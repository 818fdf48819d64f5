#pragma once

#include <string>

// What the new-project window returned: the new project's full path, empty when the window closed unconfirmed.
struct ProjectCreateWindowResult {
    std::string path;
};
