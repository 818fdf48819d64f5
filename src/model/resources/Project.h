#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "core/files/FileLooks.h"
#include "model/resources/ProjectResource.h"
#include "model/resources/Resource.h"

// One loaded project folder: its path is "projects", P with the folder's parent as root.
class Project : public Resource {
public:
    Project() = default;
    explicit Project(ResourcePath path) : Resource(std::move(path)) {}
    ~Project() override = default;

    // kind -> resource name -> record
    std::unordered_map<std::string, std::unordered_map<std::string, std::unique_ptr<ProjectResource>>> resources;
    // Opened from a folder the studio cannot write (a kind folder was missing and could not be made): its files are
    // read, but nothing in it is saved, created or renamed.
    bool readOnly = false;
    // Kinds whose folder's place holds something else (a plain file named like the folder): kind -> what is there,
    // in words that follow the place's path ("is a file, not a folder"). Such a kind is listed empty and nothing of
    // it is created, so that the file stays as it is.
    std::map<std::string, std::string> leftOutKinds;
    // A kind's folder as it was last listed: looked at just before, and the names found. While the folder tells the
    // same, nothing was added to it or removed from it (another program adding, removing or renaming a file changes
    // it); once it tells otherwise, what changed is what a new listing finds against these names. A folder whose time
    // lay within its disk's clock tick of the listing may change without its time moving: it is listed again.
    //
    // The names never change once listed: a new listing brings new ones, so that a look beside the window shares them
    // rather than copying a large folder's names every time it looks.
    using Names = std::shared_ptr<const std::set<std::string>>;
    struct ListedFolder {
        FileLooks::Look look;
        Names names = std::make_shared<const std::set<std::string>>();
        bool withinTick = false;
    };
    std::map<std::string, ListedFolder> listedFolders;
};
