#include "project/ProjectFolderJobs.h"

#include <chrono>
#include <set>
#include <utility>
#include <vector>

#include "core/Logger.h"
#include "core/PathSegmentName.h"
#include "core/files/DiskEntries.h"
#include "core/files/FileWriting.h"
#include "core/files/PathText.h"
#include "model/resources/BuildLayout.h"
#include "model/resources/ResourceKinds.h"
#include "project/FolderFollower.h"
#include "project/RefusalText.h"
#include "project/ResourceFileJobs.h"

namespace project_folder_jobs {

namespace {

const char* const PROJECTS = "projects";

// Makes a missing kind folder of a project; false, with the reason for the user, when the folder cannot be made.
bool makeKindFolder(const std::string& projectFolder, const std::string& kindFolder, std::string& why) {
    // Read from the folder's own mode first: a privileged user could make the folder in a project its owner has
    // made read-only.
    if (!ostrel::file_writing::mayWrite(projectFolder)) {
        why = "the project folder is read-only";
        return false;
    }
    if (const EntryResult made = ostrel::disk_entries::createDirectory(kindFolder); made.failed()) {
        why = made.reason();
        return false;
    }
    return true;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

} // namespace

bool sameFolder(const std::string& a, const std::string& b) {
    if (ostrel::disk_entries::sameEntry(a, b)) {
        return true;
    }
    // A folder that has gone from disk can only be compared by its text.
    return ostrel::path_text::lexicallyNormal(a) == ostrel::path_text::lexicallyNormal(b);
}

void addRecord(Project& project, const std::string& kind, const std::string& name) {
    ostrel::log << ostrel::DEBUG << "Found resource: " << name << std::endl;
    auto record = std::make_unique<ProjectResource>();
    record->path = ResourcePath({PROJECTS, project.path.getName(), kind, name}, project.path.root,
                                resource_kind::extensionOf(kind));
    ostrel::log << ostrel::DEBUG << "Resolved URL: " << record->path.getUrl() << std::endl;
    const resource_kind::Row* row = resource_kind::find(kind);
    record->serializer = row != nullptr && row->writer != nullptr ? row->writer() : nullptr;
    project.resources[kind][name] = std::move(record);
}

EntryResult listKind(Project& project, const std::string& kind) {
    const std::string folder = ostrel::path_text::joinPaths({project.path.getUrl(), kind});
    const std::string extension = resource_kind::extensionOf(kind);
    // Looked at before it is listed: a file that comes or goes after the look changes the folder again, unless its
    // disk's clock tick hides it (then it is listed again, see FolderFollower).
    FileLooks::Look look = FileLooks::lookAt(folder);
    std::vector<std::string> names;
    if (EntryResult listing = ostrel::disk_entries::listDocuments(folder, extension, names); !listing.ok()) {
        return listing;
    }
    const bool withinTick = FolderFollower::withinClockTick(look, std::chrono::system_clock::now());
    auto usable = std::make_shared<std::set<std::string>>();
    for (const std::string& name : names) {
        if (isValidPathSegmentName(name)) {
            usable->insert(name);
        } else {
            // No name the studio could show or type reaches this file; leaving it out keeps every listed name usable.
            ostrel::log << ostrel::WARNING << "Skipping "
                        << ostrel::path_text::joinPaths({folder, name + "." + extension})
                        << ": the file name cannot be a resource name." << std::endl;
        }
    }
    project.resources[kind].clear();
    for (const std::string& name : *usable) {
        addRecord(project, kind, name);
    }
    project.listedFolders[kind] = {std::move(look), std::move(usable), withinTick};
    return {};
}

Reading read(const std::string& folder, const std::string& openFrom) {
    Reading reading;
    const auto cannotOpen = [&](const EntryResult& answer) {
        reading.refusal = {"Cannot open the project folder " + folder + ": " + answer.message()};
        reading.project.reset();
        return std::move(reading);
    };
    bool exists = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(folder, exists); !looked.ok()) {
        return cannotOpen(looked);
    }
    if (!exists) {
        reading.nothingThere = true;
        return reading;
    }
    if (!ostrel::disk_entries::isFolder(folder)) {
        reading.refusal = {"Cannot open " + folder + " as a project: it is not a folder."};
        return reading;
    }
    const std::string name = ostrel::path_text::getLastComponent(folder);
    if (!isValidPathSegmentName(name)) {
        reading.refusal = {"Cannot open " + folder + " as a project: the folder has no name that a project can take."};
        return reading;
    }
    if (!openFrom.empty() && !sameFolder(openFrom, folder)) {
        // Tabs of the open project write by project name: replacing it would send them into the other folder.
        reading.refusal = {"A project named \"" + name + "\" is already open from " + openFrom + ". Remove it before " +
                           "opening " + folder + "."};
        return reading;
    }

    reading.project =
        std::make_unique<Project>(ResourcePath({PROJECTS, name}, ostrel::path_text::getParentPath(folder), ""));
    Project& project = *reading.project;
    std::vector<std::string> unmade;
    std::string why;
    for (const resource_kind::Row& row : resource_kind::all()) {
        const std::string kind = row.name;
        const std::string kindFolder = ostrel::path_text::joinPaths({folder, kind});
        if (std::string notFolder = ostrel::disk_entries::whyNotAFolder(kindFolder); !notFolder.empty()) {
            // A file, or a link to nowhere or round in a loop, named like the folder: the rest of the project opens,
            // and what is there is left as it is.
            ostrel::log << ostrel::WARNING << "Leaving out the " << kind << " folder of the project " << name << ": "
                        << kindFolder << " " << notFolder << "." << std::endl;
            project.leftOutKinds[kind] = std::move(notFolder);
            project.resources[kind].clear();
            continue;
        }
        if (!ostrel::disk_entries::entryExists(kindFolder) && !makeKindFolder(folder, kindFolder, why)) {
            // Nothing of the kind to list; the rest of the project is still worth opening, to read.
            unmade.push_back(kind);
            project.resources[kind].clear();
            continue;
        }
        if (const EntryResult listing = listKind(project, kind); !listing.ok()) {
            return cannotOpen(listing);
        }
    }
    if (!unmade.empty()) {
        project.readOnly = true;
        reading.readOnlyNotice = "The project " + quotedName(name) + " is opened read-only: its folder " + folder +
                                 " lacks the " + listed(unmade) + (unmade.size() == 1 ? " folder" : " folders") +
                                 ", which cannot be made (" + why +
                                 "). Its files can be viewed, but nothing in it is saved, created or renamed.";
    }
    return reading;
}

Making make(const std::string& folder, const std::string& name, const std::string& parent, bool nameOpen) {
    Making making;
    bool exists = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(folder, exists); !looked.ok()) {
        making.refusal = {"Cannot create the project folder " + folder + ": " + looked.message()};
        return making;
    }
    if (exists) {
        making.somethingThere = true;
        return making;
    }
    // An open project of that name would refuse to open beside it: the new folder would be left behind unused.
    if (nameOpen) {
        making.refusal = {"Cannot create the project " + quotedName(name) + " in " + parent +
                          ": a project of that name is open already. Remove it or choose another name."};
        return making;
    }
    if (const EntryResult made = ostrel::disk_entries::createDirectory(folder); made.failed()) {
        making.refusal = {"Cannot create the project folder " + folder + ": " + made.message()};
    }
    return making;
}

Moving move(const std::string& root, const std::string& oldName, const std::string& newName,
            const std::vector<std::string>& kinds) {
    Moving moving;
    const std::string renaming =
        "Cannot rename the project " + quotedName(oldName) + " to " + quotedName(newName) + ": ";
    const std::string source = ostrel::path_text::joinPaths({root, oldName});
    const std::string target = ostrel::path_text::joinPaths({root, newName});
    moving.refusal =
        resource_file_jobs::move({source, target, renaming, "Cannot rename the project folder " + source + ": "});
    if (moving.refusal.refused()) {
        return moving;
    }
    // Its folders are where they were, under the new name: looked at there, so that they are listed again only once
    // they change.
    for (const std::string& kind : kinds) {
        moving.looks[kind] = FileLooks::lookAt(ostrel::path_text::joinPaths({target, kind}));
    }
    return moving;
}

bool built(const std::string& folder, const std::string& name) {
    bool image = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(build_layout::imagePath(folder), image);
        !looked.ok()) {
        ostrel::log << ostrel::ERROR << "Cannot check the build of " << name << ": " << looked.message() << std::endl;
        return false;
    }
    return image;
}

} // namespace project_folder_jobs
