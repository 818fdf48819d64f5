#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/files/FileLooks.h"
#include "model/ProjectSpec.h"

// One look at the files a project page follows, taken beside the window's thread (see BesideWindow): whether the
// project's folder is there, whether the files its port use was counted from still tell what they told, and how its
// device image stands against its circuits. Statuses and the circuit folder's listing only; no file is read.
struct ProjectFilesLook {
    // What the page asks about. It shares the specs it names, which never change, and is made again only when what the
    // page asks about changes: asking costs the window nothing of the project's size.
    struct Asked {
        std::string projectName;
        std::string folder;
        // The spec the port use was counted from, whose circuit folder and files are looked at; none before the first
        // count.
        std::shared_ptr<const ProjectSpec> counted;
        // A device image the page's own build made, and the spec it was built from, whose circuit files are looked at.
        std::optional<FileLooks::Look> builtImage;
        std::shared_ptr<const ProjectSpec> builtFrom;
    };

    // Looks at the files; any thread.
    static ProjectFilesLook take(const Asked& asked);

    // The folder is gone (not merely out of reach).
    bool folderGone = false;
    // The spec whose files were compared with the disk, and whether one of them tells otherwise now.
    std::shared_ptr<const ProjectSpec> counted;
    bool countedChanged = false;
    // False when the last build could not be checked (logged): the page keeps what it said.
    bool buildChecked = false;
    // 0 up to date, 1 older than a circuit, 2 no device image; the image's date and time when there is one.
    std::int32_t lastBuildState = 2;
    std::string lastBuildDate;
    std::string lastBuildTime;
};
