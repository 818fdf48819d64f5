#include "project/ProjectService.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <utility>

#include "core/LoadProgress.h"
#include "core/Logger.h"
#include "core/PathSegmentName.h"
#include "core/files/DiskEntries.h"
#include "core/files/FileWriting.h"
#include "core/files/PathText.h"
#include "model/resources/BuildLayout.h"
#include "model/resources/Project.h"
#include "model/resources/ProjectInterface.h"
#include "model/resources/ResourceKinds.h"
#include "project/ProjectReading.h"
#include "project/ProjectSpecBuilder.h"
#include "project/ProjectSpecCache.h"
#include "project/RefusalText.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"

namespace {

const char* const PROJECTS = "projects";

bool isResourcePath(const std::vector<std::string>& segments) {
    return segments.size() == 4 && segments[0] == PROJECTS;
}

void refuse(const std::string& message, std::string* refusal, ostrel::LogLevel level = ostrel::ERROR) {
    logRefusal(message, refusal, level);
}

// Moves a renamed resource's file or project's folder, refusing when something is at the target already. `renaming`
// starts the refusals of the move; `failed` starts the one for a target whose presence cannot be told. Each says the
// system's reason where it gave one.
bool moveForRename(const std::string& source, const std::string& target, const std::string& renaming,
                   const std::string& failed, std::string* refusal) {
    bool taken = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(target, taken); !looked.ok()) {
        refuse(failed + looked.message(), refusal);
        return false;
    }
    if (taken) {
        refuse(renaming + target + " is already there.", refusal);
        return false;
    }
    if (const EntryResult moved = ostrel::disk_entries::renameFile(source, target); !moved.ok()) {
        refuse(renaming + "the file system refused to move " + source + " to " + target + ": " + moved.reason() + ".",
               refusal);
        return false;
    }
    return true;
}

// Why a kind of the project was left out, in words for the user: the path of its folder's place and what is there.
std::string leftOutReason(const Project& project, const std::string& kind, const std::string& what) {
    return ostrel::path_text::joinPaths({project.path.getUrl(), kind}) + " " + what;
}

} // namespace

ProjectService::ProjectService(Workspace& workspace, std::shared_ptr<ProjectReading> reading)
    : workspace(workspace), shared(std::move(reading)), resourceService(shared->resources()),
      specBuilder(&shared->specBuilder()), specCache(&shared->specCache()) {}

ProjectService::~ProjectService() = default;

std::unique_lock<std::recursive_mutex> ProjectService::lockRegistry() const {
    return std::unique_lock<std::recursive_mutex>(registryMutex);
}

bool ProjectService::loadProject(const std::string& folderUrl, std::string* refusal, std::string* readOnlyNotice) {
    if (readOnlyNotice != nullptr) {
        readOnlyNotice->clear();
    }
    // Absolute and without "." or ".." pieces or a trailing separator: its last component is the project's name and
    // its parent the root.
    const std::optional<std::string> folder = ostrel::path_text::absoluteFolder(folderUrl);
    if (!folder) {
        return false;
    }
    const std::string& folderText = *folder;
    const auto cannotOpen = [&](const EntryResult& answer) {
        refuse("Cannot open the project folder " + folderText + ": " + answer.message(), refusal);
        return false;
    };
    bool exists = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(folderText, exists); !looked.ok()) {
        return cannotOpen(looked);
    }
    if (!exists) {
        return false;
    }
    if (!ostrel::disk_entries::isFolder(folderText)) {
        refuse("Cannot open " + folderText + " as a project: it is not a folder.", refusal);
        return false;
    }
    const std::string name = ostrel::path_text::getLastComponent(folderText);
    if (!isValidPathSegmentName(name)) {
        refuse("Cannot open " + folderText + " as a project: the folder has no name that a project can take.", refusal);
        return false;
    }

    auto lock = lockRegistry();
    if (Project* loaded = findProject(name); loaded != nullptr) {
        const std::string loadedUrl = loaded->path.getUrl();
        if (!isSameFolder(loadedUrl, folderText)) {
            // Tabs of the open project write by project name: replacing it would send them into the other folder.
            refuse("A project named \"" + name + "\" is already open from " + loadedUrl +
                       ". Remove it before opening " + folderText + ".",
                   refusal);
            return false;
        }
    }

    auto project = std::make_unique<Project>(
        ResourcePath({PROJECTS, name}, ostrel::path_text::getParentPath(folderText), std::string()));
    std::vector<std::string> unmade;
    std::string why;
    for (const resource_kind::Row& row : resource_kind::all()) {
        const std::string kind = row.name;
        const std::string kindFolder = ostrel::path_text::joinPaths({folderText, kind});
        if (std::string notFolder = ostrel::disk_entries::whyNotAFolder(kindFolder); !notFolder.empty()) {
            // A file, or a link to nowhere or round in a loop, named like the folder: the rest of the project opens,
            // and what is there is left as it is.
            ostrel::log << ostrel::WARNING << "Leaving out the " << kind << " folder of the project " << name << ": "
                        << kindFolder << " " << notFolder << "." << std::endl;
            project->leftOutKinds[kind] = std::move(notFolder);
            project->resources[kind].clear();
            continue;
        }
        if (!ostrel::disk_entries::entryExists(kindFolder) && !makeKindFolder(folderText, kindFolder, why)) {
            // Nothing of the kind to list; the rest of the project is still worth opening, to read.
            unmade.push_back(kind);
            project->resources[kind].clear();
            continue;
        }
        if (const EntryResult listed = loadResourcesByKind(*project, kind); !listed.ok()) {
            return cannotOpen(listed);
        }
    }
    if (!unmade.empty()) {
        project->readOnly = true;
        std::string kinds;
        for (std::size_t i = 0; i < unmade.size(); ++i) {
            kinds += (i == 0 ? "" : i + 1 == unmade.size() ? " and " : ", ") + unmade[i];
        }
        const std::string notice = "The project " + quotedName(name) + " is opened read-only: its folder " +
                                   folderText + " lacks the " + kinds + (unmade.size() == 1 ? " folder" : " folders") +
                                   ", which cannot be made (" + why +
                                   "). Its files can be viewed, but nothing in it is saved, created or renamed.";
        ostrel::log << ostrel::WARNING << notice << std::endl;
        if (readOnlyNotice != nullptr) {
            *readOnlyNotice = notice;
        }
    }
    // A spec cached for an earlier project of this name describes other files, and what was found in its folders
    // meanwhile is in the new listing.
    invalidateProjectSpecCache(name);
    follower.forget(name);
    workspace.projects[name] = std::move(project);
    return true;
}

bool ProjectService::makeKindFolder(const std::string& projectFolder, const std::string& kindFolder,
                                    std::string& why) const {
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

bool ProjectService::refusedAsReadOnly(const std::vector<std::string>& segments, const std::string& action,
                                       std::string* refusal) const {
    const Project* project = segments.size() > 1 ? findProject(segments[1]) : nullptr;
    if (project == nullptr || !project->readOnly) {
        return false;
    }
    refuse(action + ": the project " + quotedName(segments[1]) +
               " was opened read-only, as its folder cannot be written. Nothing was changed.",
           refusal, ostrel::WARNING);
    return true;
}

EntryResult ProjectService::loadResourcesByKind(Project& project, const std::string& kind) {
    const std::string folder = ostrel::path_text::joinPaths({project.path.getUrl(), kind});
    const std::string extension = resource_kind::extensionOf(kind);
    // Looked at before it is listed: a file that comes or goes after the look changes the folder again, unless its
    // disk's clock tick hides it (then it is listed again, see FolderFollower).
    FileLooks::Look look = FileLooks::lookAt(folder);
    std::vector<std::string> names;
    if (EntryResult listed = ostrel::disk_entries::listDocuments(folder, extension, names); !listed.ok()) {
        return listed;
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
    auto lock = lockRegistry();
    project.resources[kind].clear();
    for (const std::string& name : *usable) {
        registerResource(project, kind, name);
    }
    project.listedFolders[kind] = {std::move(look), std::move(usable), withinTick};
    return {};
}

void ProjectService::registerResource(Project& project, const std::string& kind, const std::string& name) {
    ostrel::log << ostrel::DEBUG << "Found resource: " << name << std::endl;
    auto record = std::make_unique<ProjectResource>();
    record->path = ResourcePath({PROJECTS, project.path.getName(), kind, name}, project.path.root,
                                resource_kind::extensionOf(kind));
    ostrel::log << ostrel::DEBUG << "Resolved URL: " << record->path.getUrl() << std::endl;
    loadResourceIO(*record, kind);
    project.resources[kind][name] = std::move(record);
}

void ProjectService::followFolders(const std::string& projectName) {
    follower.relist(projectName);
    follower.announce();
}

std::vector<std::string> ProjectService::getProjectNames() const {
    auto lock = lockRegistry();
    std::vector<std::string> names;
    names.reserve(workspace.projects.size());
    for (const auto& entry : workspace.projects) {
        names.push_back(entry.first);
    }
    std::sort(names.begin(), names.end());
    return names;
}

ProjectDTO ProjectService::getProject(const std::string& name) const {
    auto lock = lockRegistry();
    ProjectDTO dto;
    const Project* project = findProject(name);
    if (project == nullptr) {
        return dto;
    }
    dto.path = project->path;
    for (const auto& [kind, what] : project->leftOutKinds) {
        dto.leftOutKinds[kind] = leftOutReason(*project, kind, what);
    }
    for (const auto& [kind, registry] : project->resources) {
        auto& names = dto.resources[kind];
        for (const auto& entry : registry) {
            names.insert(entry.first);
        }
    }
    return dto;
}

void ProjectService::loadResourceIO(ProjectResource& projectResource, const std::string& kind) {
    const resource_kind::Row* row = resource_kind::find(kind);
    if (row == nullptr) {
        return;
    }
    projectResource.serializer = row->writer != nullptr ? row->writer() : nullptr;
}

bool ProjectService::resourceExists(const std::vector<std::string>& segments) const {
    auto lock = lockRegistry();
    return findResource(segments) != nullptr;
}

bool ProjectService::nameTaken(const std::vector<std::string>& segments) const {
    auto lock = lockRegistry();
    if (findResource(segments) != nullptr) {
        return true;
    }
    const Project* project = isResourcePath(segments) ? findProject(segments[1]) : nullptr;
    if (project == nullptr) {
        return false;
    }
    const ResourcePath path(segments, project->path.root, resource_kind::extensionOf(segments[2]));
    return ostrel::disk_entries::entryExists(path.getUrl());
}

std::unique_ptr<ResourceDTO> ProjectService::loadResource(const std::vector<std::string>& segments,
                                                          LoadProgress* progress) {
    return loadResource(openResourceFile(segments), progress);
}

OpenedResource ProjectService::resourceToOpen(const std::vector<std::string>& segments) const {
    OpenedResource resource;
    resource.segments = segments;
    auto lock = lockRegistry();
    if (const ProjectResource* record = findResource(segments); record != nullptr) {
        resource.path = record->path;
    }
    return resource;
}

OpenedResource ProjectService::openResourceFile(const std::vector<std::string>& segments) const {
    return ProjectReading::open(resourceToOpen(segments));
}

std::unique_ptr<ResourceDTO> ProjectService::loadResource(const OpenedResource& opened, LoadProgress* progress) {
    return shared->load(opened, progress);
}

std::string ProjectService::resourceFileOf(const std::vector<std::string>& segments) const {
    auto lock = lockRegistry();
    if (const ProjectResource* record = findResource(segments); record != nullptr) {
        return record->path.getUrl();
    }
    if (const Project* project = projectOfResource(segments);
        project != nullptr && isValidPathSegmentName(segments[3])) {
        return ResourcePath(segments, project->path.root, resource_kind::extensionOf(segments[2])).getUrl();
    }
    return {};
}

FileLooks::Look ProjectService::lookAtResource(const std::vector<std::string>& segments) const {
    const std::string url = resourceFileOf(segments);
    return url.empty() ? FileLooks::Look{} : FileLooks::lookAt(url);
}

bool ProjectService::createResource(const std::vector<std::string>& segments, std::string* refusal) {
    auto lock = lockRegistry();
    Project* project = projectOfResource(segments);
    if (project == nullptr) {
        refuse("Cannot create " + resourceNameOf(segments) + ": there is no such kind folder in an open project.",
               refusal);
        return false;
    }
    const std::string& kind = segments[2];
    const std::string& name = segments[3];
    if (refusedAsReadOnly(segments, "Cannot create " + resourceNameOf(segments), refusal)) {
        return false;
    }
    if (const auto leftOut = project->leftOutKinds.find(kind); leftOut != project->leftOutKinds.end()) {
        refuse("Cannot create " + resourceNameOf(segments) + ": " + leftOutReason(*project, kind, leftOut->second) +
                   ". Nothing was changed.",
               refusal, ostrel::WARNING);
        return false;
    }
    if (!isValidPathSegmentName(name)) {
        refuse("Cannot create a " + kind + " named " + quotedName(name) + ": " + std::string(PATH_SEGMENT_NAME_RULE) +
                   ".",
               refusal);
        return false;
    }
    if (kind == resource_kind::LOG) {
        // A log file only comes from a unit's recording; an empty one would be a file that cannot be read.
        refuse("No log was created: a log is recorded from a unit (with the scope, or a monitor's recording), and "
               "never starts empty. The logs of " +
                   quotedName(segments[1]) + " are as they were.",
               refusal, ostrel::WARNING);
        return false;
    }
    auto record = std::make_unique<ProjectResource>();
    record->path = ResourcePath(segments, project->path.root, resource_kind::extensionOf(kind));
    const std::string url = record->path.getUrl();
    bool taken = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(url, taken); !looked.ok()) {
        refuse("Cannot create " + url + ": " + looked.message(), refusal);
        return false;
    }
    if (taken) {
        refuse("Not creating " + url + ": a file of that name is already there.", refusal);
        return false;
    }
    loadResourceIO(*record, kind);
    std::string failure;
    // A project's first circuit is its main circuit: a Build makes it, whatever circuits come after it.
    Circuit first;
    first.is_main = kind == resource_kind::CIRCUIT && project->resources[kind].empty();
    const bool created = first.is_main ? resourceService.create(*record->serializer, url, first, &failure)
                                       : resourceService.create(*record->serializer, url, &failure);
    if (!created) {
        refuse("Could not write " + url + ": " + failure + ".", refusal);
        return false;
    }
    project->resources[kind][name] = std::move(record);
    invalidateProjectSpecCache(segments[1]);
    return true;
}

bool ProjectService::openResource(const std::vector<std::string>& segments) {
    auto lock = lockRegistry();
    Project* project = projectOfResource(segments);
    if (project == nullptr || !isValidPathSegmentName(segments[3])) {
        return false;
    }
    const std::string& kind = segments[2];
    const std::string& name = segments[3];
    auto record = std::make_unique<ProjectResource>();
    record->path = ResourcePath(segments, project->path.root, resource_kind::extensionOf(kind));
    bool exists = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(record->path.getUrl(), exists); !looked.ok()) {
        ostrel::log << ostrel::ERROR << "Cannot open " << record->path.getUrl() << ": " << looked.message()
                    << std::endl;
        return false;
    }
    if (!exists) {
        return false;
    }
    loadResourceIO(*record, kind);
    project->resources[kind][name] = std::move(record);
    if (kind == resource_kind::CIRCUIT) {
        invalidateProjectSpecCache(segments[1]);
    }
    return true;
}

bool ProjectService::renameResource(const std::vector<std::string>& segments, const std::string& newName,
                                    std::string* refusal) {
    auto lock = lockRegistry();
    ProjectResource* record = findResource(segments);
    if (record == nullptr) {
        refuse("Cannot rename " + resourceNameOf(segments) + ": it is not a resource of an open project.", refusal);
        return false;
    }
    if (refusedAsReadOnly(segments, "Cannot rename " + resourceNameOf(segments), refusal)) {
        return false;
    }
    const std::string renaming = "Cannot rename " + quotedName(segments[3]) + " to " + quotedName(newName) + ": ";
    if (!isValidPathSegmentName(newName)) {
        refuse(renaming + std::string(PATH_SEGMENT_NAME_RULE) + ".", refusal);
        return false;
    }
    auto& registry = findProject(segments[1])->resources[segments[2]];
    if (registry.count(newName) > 0) {
        refuse(renaming + "the project " + quotedName(segments[1]) + " has a " + segments[2] + " of that name already.",
               refusal);
        return false;
    }
    ResourcePath renamed = record->path;
    renamed.segments[3] = newName;
    const std::string source = record->path.getUrl();
    const std::string target = renamed.getUrl();
    if (!moveForRename(source, target, renaming, "Cannot rename " + source + ": ", refusal)) {
        return false;
    }
    auto node = registry.extract(segments[3]);
    node.key() = newName;
    node.mapped()->path = std::move(renamed);
    registry.insert(std::move(node));
    if (segments[2] == resource_kind::CIRCUIT) {
        specBuilder->forgetCircuit(source);
    }
    invalidateProjectSpecCache(segments[1]);
    return true;
}

bool ProjectService::renameProject(const std::string& oldName, const std::string& newName, std::string* refusal) {
    auto lock = lockRegistry();
    const std::string renaming =
        "Cannot rename the project " + quotedName(oldName) + " to " + quotedName(newName) + ": ";
    Project* project = findProject(oldName);
    if (project == nullptr) {
        refuse(renaming + "no project of that name is open.", refusal);
        return false;
    }
    if (findProject(newName) != nullptr) {
        refuse(renaming + "a project of that name is open already.", refusal);
        return false;
    }
    if (!isValidPathSegmentName(newName)) {
        refuse(renaming + std::string(PATH_SEGMENT_NAME_RULE) + ".", refusal);
        return false;
    }
    const std::string root = project->path.root;
    const std::string oldUrl = project->path.getUrl();
    const std::string source = ostrel::path_text::joinPaths({root, oldName});
    const std::string target = ostrel::path_text::joinPaths({root, newName});
    if (!moveForRename(source, target, renaming, "Cannot rename the project folder " + source + ": ", refusal)) {
        return false;
    }
    auto node = workspace.projects.extract(oldName);
    node.key() = newName;
    Project& moved = *node.mapped();
    moved.path.segments[1] = newName;
    for (auto& [kind, registry] : moved.resources) {
        for (auto& [name, record] : registry) {
            record->path.segments[1] = newName;
        }
    }
    // Its folders are where they were, under the new name: looked at there, so that they are listed again only once
    // they change.
    for (auto& [kind, listed] : moved.listedFolders) {
        listed.look = FileLooks::lookAt(ostrel::path_text::joinPaths({moved.path.getUrl(), kind}));
    }
    workspace.projects.insert(std::move(node));
    follower.forget(oldName);
    lookings.rename(oldName, newName);
    specBuilder->forgetProject(oldUrl);
    invalidateProjectSpecCache(oldName);
    invalidateProjectSpecCache(newName);
    return true;
}

bool ProjectService::isProjectBuilt(const std::string& name) const {
    std::string url;
    {
        auto lock = lockRegistry();
        const Project* project = findProject(name);
        if (project == nullptr) {
            return false;
        }
        url = project->path.getUrl();
    }
    bool built = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(build_layout::imagePath(url), built);
        !looked.ok()) {
        ostrel::log << ostrel::ERROR << "Cannot check the build of " << name << ": " << looked.message() << std::endl;
        return false;
    }
    return built;
}

std::int64_t ProjectService::getResourceLastModTime(const std::vector<std::string>& segments) const {
    ResourcePath path(segments, std::string(), std::string());
    {
        auto lock = lockRegistry();
        const Project* project =
            isResourcePath(segments) && isValidPathSegmentName(segments[2]) && isValidPathSegmentName(segments[3])
                ? findProject(segments[1])
                : nullptr;
        if (project == nullptr) {
            ostrel::log << ostrel::DEBUG << "Resource or project not found: " << path.getUrl() << std::endl;
            return 0;
        }
        path.root = project->path.root;
        path.extension = resource_kind::extensionOf(segments[2]);
    }
    const std::string url = path.getUrl();
    bool exists = false;
    FileTimePoint modified;
    if (!ostrel::disk_entries::pathExists(url, exists).ok() ||
        (exists && !ostrel::disk_entries::getFileModificationTime(url, modified).ok())) {
        ostrel::log << ostrel::ERROR << "Error getting modification time for: " << url << std::endl;
        return 0;
    }
    if (!exists) {
        ostrel::log << ostrel::DEBUG << "Resource or project not found: " << url << std::endl;
        return 0;
    }
    return modified.time_since_epoch().count();
}

std::shared_ptr<const ProjectSpec> ProjectService::getProjectSpec(const std::vector<std::string>& segments,
                                                                  LoadProgress* progress) {
    return specCache->get(
        segments, [this](const std::string& projectName) { return specSourcesOf(projectName); }, progress);
}

std::shared_ptr<const ProjectSpec> ProjectService::findProjectSpec(const std::vector<std::string>& segments) {
    return specCache->find(segments);
}

std::shared_ptr<const ProjectSpec> ProjectService::keptProjectSpec(const std::vector<std::string>& segments) const {
    return specCache->kept(segments);
}

void ProjectService::dropChangedProjectSpec(const std::vector<std::string>& segments,
                                            const std::shared_ptr<const ProjectSpec>& changed) {
    specCache->dropChanged(segments, changed);
}

std::uint64_t ProjectService::specGeneration() const {
    return specCache->generation();
}

std::shared_ptr<const ProjectInterface> ProjectService::getProjectSignals(const std::string& projectName) {
    return specCache->getSignals(projectName, [this](const std::string& name) { return specSourcesOf(name); });
}

std::optional<ProjectSpecBuilder::Sources> ProjectService::specSourcesOf(const std::string& projectName) {
    // A circuit another program added or removed is in the spec, and the folder's look with it.
    follower.relist(projectName);
    std::optional<SpecSourcesCopy> copy = copySpecSources(projectName);
    return copy ? std::optional<ProjectSpecBuilder::Sources>(std::move(copy->registered)) : std::nullopt;
}

std::optional<SpecSourcesCopy> ProjectService::copySpecSources(const std::string& projectName) const {
    auto lock = lockRegistry();
    const Project* project = findProject(projectName);
    std::optional<FolderFollower::Round> round = follower.roundOf(projectName);
    if (project == nullptr || !round) {
        return std::nullopt;
    }
    SpecSourcesCopy copy{std::move(*round), {}, project->path.root};
    ProjectSpecBuilder::Sources& sources = copy.registered;
    sources.name = projectName;
    sources.url = project->path.getUrl();
    if (const auto circuits = project->resources.find(resource_kind::CIRCUIT); circuits != project->resources.end()) {
        for (const auto& [name, record] : circuits->second) {
            ResourcePath path = record->path;
            path.segments = {PROJECTS, projectName, resource_kind::CIRCUIT, name};
            sources.circuits.push_back(std::move(path));
        }
    }
    if (const auto folder = project->listedFolders.find(resource_kind::CIRCUIT);
        folder != project->listedFolders.end()) {
        sources.circuitFolder = folder->second.look;
    }
    return copy;
}

void ProjectService::invalidateProjectSpecCache(const std::string& projectName) {
    specCache->invalidate(projectName);
}

bool ProjectService::closeProject(const std::string& name) {
    auto lock = lockRegistry();
    if (const Project* project = findProject(name); project != nullptr) {
        specBuilder->forgetProject(project->path.getUrl());
    }
    const bool closed = workspace.closeProject(name);
    invalidateProjectSpecCache(name);
    follower.forget(name);
    // A look stuck on its disk holds no project opened under this name later, from elsewhere.
    lookings.retire(name);
    return closed;
}

ProjectResource* ProjectService::findResource(const std::vector<std::string>& segments) const {
    if (!isResourcePath(segments)) {
        return nullptr;
    }
    const Project* project = findProject(segments[1]);
    if (project == nullptr) {
        return nullptr;
    }
    const auto kind = project->resources.find(segments[2]);
    if (kind == project->resources.end()) {
        return nullptr;
    }
    const auto record = kind->second.find(segments[3]);
    return record == kind->second.end() ? nullptr : record->second.get();
}

Project* ProjectService::projectOfResource(const std::vector<std::string>& segments) const {
    if (!isResourcePath(segments) || resource_kind::find(segments[2]) == nullptr) {
        return nullptr;
    }
    return findProject(segments[1]);
}

Project* ProjectService::findProject(const std::string& name) const {
    const auto found = workspace.projects.find(name);
    return found == workspace.projects.end() ? nullptr : found->second.get();
}

bool ProjectService::isSameFolder(const std::string& a, const std::string& b) const {
    if (ostrel::disk_entries::sameEntry(a, b)) {
        return true;
    }
    // A folder that has gone from disk can only be compared by its text.
    return ostrel::path_text::lexicallyNormal(a) == ostrel::path_text::lexicallyNormal(b);
}
