#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/files/FileLooks.h"

// One look at the files a project page follows, taken beside the window's thread (see BesideWindow): whether the
// project's folder is there, whether the files its port use was counted from still tell what they told, and how its
// device image stands against its circuits. Statuses and the circuit folder's listing only; no file is read.
struct ProjectFilesLook {
    // What the page asks about: copies, so that the look shares nothing with the page.
    struct Asked {
        std::string projectName;
        std::string folder;
        // The circuit folder and files the port use was counted from; none before the first count.
        std::optional<FileLooks> counted;
        // A device image the page's own build made, and its circuits as they were read.
        std::optional<FileLooks::Look> builtImage;
        FileLooks builtCircuits;
    };

    // Looks at the files; any thread.
    static ProjectFilesLook take(const Asked& asked);

    // The folder is gone (not merely out of reach).
    bool folderGone = false;
    // What was compared with the files, and whether one of them tells otherwise now.
    std::optional<FileLooks> counted;
    bool countedChanged = false;
    // False when the last build could not be checked (logged): the page keeps what it said.
    bool buildChecked = false;
    // 0 up to date, 1 older than a circuit, 2 no device image; the image's date and time when there is one.
    std::int32_t lastBuildState = 2;
    std::string lastBuildDate;
    std::string lastBuildTime;
};
