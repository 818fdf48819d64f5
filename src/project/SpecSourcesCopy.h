#pragma once

#include <string>
#include <vector>

#include "project/FolderFollower.h"
#include "project/ProjectSpecBuilder.h"

// What a read of a project's spec beside the window needs of the registry, copied out on the window's thread (in
// memory, under the registry's lock; see ProjectService::copySpecSources): the project's folders as last listed and
// the circuits registered. The read looks at the folders first, as a round of the folder follower does (a circuit
// another program added or removed is in the spec), and builds the spec from the circuits the look found; what the look
// found is registered afterwards, on the window's thread (FolderFollower::apply). So the read reaches nothing of the
// registry, which the window may let go while the read waits for a disk.
struct SpecSourcesCopy {
    FolderFollower::Round round;
    ProjectSpecBuilder::Sources registered;
    // The folder that holds the project's folder.
    std::string root;

    // The spec's sources once a look at the round's folders found `found` (FolderFollower::look): the circuits that
    // came into the circuit folder since its last listing are added, those that went are dropped, and the folder is
    // as the look found it. Any thread; reads no disk.
    ProjectSpecBuilder::Sources after(const std::vector<FolderFollower::Found>& found) const;
};
