#pragma once

#include <string>

// What the new-project window returned: the new project's name and the folder to make it in, as the user gave them
// (the caller refuses a name that is not one plain folder name). Both are empty when the window closed unconfirmed.
struct ProjectCreateWindowResult {
    std::string name;
    std::string parentFolder;

    bool cancelled() const { return name.empty() && parentFolder.empty(); }
};
