#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/files/EntryResult.h"
#include "core/files/FileLooks.h"
#include "model/resources/Project.h"
#include "project/Refusal.h"

// The disk's part of opening, making and renaming a project folder, and of the looks at it that the registry needs.
// Stateless jobs of free functions, run beside the window on the project's looking thread (or where a caller off the
// window's thread asks): each is handed what it needs as a copy and touches no service.
namespace project_folder_jobs {

// What the opening of a project folder found.
struct Reading {
    // Nothing is at the folder, which is passed over without a word (a configured project whose folder has gone).
    bool nothingThere = false;
    Refusal refusal;
    // The project as listed, its name the folder's own and its parent its root; null when refused or nothing is there.
    std::unique_ptr<Project> project;
    // Set when the project opens read-only: why, for the user.
    std::string readOnlyNotice;
};

// Lists the project folder `folder` (absolute, normal, without a trailing separator) for opening, making the kind
// folders it lacks: a kind whose folder's place holds something else is left out, and one that cannot be made opens the
// project read-only. `openFrom` is the folder of the project of the same name open already (empty for none): another
// folder under that name is refused.
Reading read(const std::string& folder, const std::string& openFrom);
// Lists the kind's folder of the project into it, replacing what the kind had; when the folder cannot be listed, the
// answer says why and the kind is left as it was.
EntryResult listKind(Project& project, const std::string& kind);
// A registered record of the file of that name in the project's kind folder, with the writer of its kind.
void addRecord(Project& project, const std::string& kind, const std::string& name);
// Whether two folder paths name one folder: on disk, or by their text once either has gone.
bool sameFolder(const std::string& a, const std::string& b);

// What the making of a new project's folder found.
struct Making {
    // Something is at the folder's place already: it is left alone, and nothing is said.
    bool somethingThere = false;
    Refusal refusal;
};
// Makes the folder of a new project named `name` at `folder`, unless something is there already; refused when a
// project of that name is open (`nameOpen`), so that the new folder is not left behind unused.
Making make(const std::string& folder, const std::string& name, const std::string& parent, bool nameOpen);

// What a project folder's rename found: why it was refused, or else its kind folders looked at in their new place.
struct Moving {
    Refusal refusal;
    std::map<std::string, FileLooks::Look> looks;
};
// Renames the folder `root`/`oldName` to `root`/`newName`, refusing when something is at the new name.
Moving move(const std::string& root, const std::string& oldName, const std::string& newName,
            const std::vector<std::string>& kinds);

// Whether the project folder holds the device image of a build (see BuildLayout); false, logged, when that cannot be
// told.
bool built(const std::string& folder, const std::string& name);

} // namespace project_folder_jobs
