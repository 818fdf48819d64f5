/*
 * Keeps the registry of open projects and their resources, and does the file work that changes it.
 * An operation that touches the disk has three steps: what it needs is copied out of the registry
 * under the lock, the disk job runs without the lock, and the result is registered under the lock
 * again. The registry may change during the middle step, so the registering methods look the
 * project up afresh and trust no pointer from the first step. Changes to registered circuits or to
 * a project's identity also drop the project's cached spec. Reading resources and building specs
 * is left to the shared ProjectReading.
 */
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

// First segment of a resource path; isResourcePath tests for it and copySpecSources writes it.
const char* const PROJECTS = "projects";

// The shape is {"projects", project name, kind, resource name}. Code that indexes segments[1] to
// segments[3] relies on this having returned true. It checks the shape alone: an unknown kind
// passes here and is turned down by projectOfResource.
bool isResourcePath(const std::vector<std::string>& segments) {
    return segments.size() == 4 && segments[0] == PROJECTS;
}

// Failures are logged as errors unless the caller says otherwise; a read-only project is a
// warning.
void refuse(const std::string& message, std::string* refusal, ostrel::LogLevel level = ostrel::ERROR) {
    logRefusal(message, refusal, level);
}

// Why a kind of the project was left out, in words for the user: the path of its folder's place and what is there.
std::string leftOutReason(const Project& project, const std::string& kind, const std::string& what) {
    // The path comes first, so `what` has to read on from it: "is not a folder" gives "<project
    // folder>/<kind> is not a folder".
    return ostrel::path_text::joinPaths({project.path.getUrl(), kind}) + " " + what;
}

} // namespace

// `reading` must not be null, since the other members are taken out of it. specBuilder and
// specCache are plain pointers into the ProjectReading and stay good because `shared` holds it.
// Members are initialised in the order of their declaration, so `shared` has to be declared before
// those that read it.
ProjectService::ProjectService(Workspace& workspace, std::shared_ptr<ProjectReading> reading)
    : workspace(workspace), shared(std::move(reading)), resourceService(shared->resources()),
      specBuilder(&shared->specBuilder()), specCache(&shared->specCache()) {}

ProjectService::~ProjectService() = default;

// Keep the returned lock in a named variable: a discarded one unlocks at once. The mutex is
// recursive, so a thread that holds it may call another locking method. findProject, findResource
// and projectOfResource do not lock, and the pointers they return are good only while the caller
// holds this.
std::unique_lock<std::recursive_mutex> ProjectService::lockRegistry() const {
    return std::unique_lock<std::recursive_mutex>(registryMutex);
}

// The folder is read between two short holds of the lock, one in openFolderOf and one in
// admitProject, so a slow disk does not block the registry.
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
    // What is open under this name before the reading starts, empty if nothing is. admitProject
    // compares it with what is open afterwards, to notice a project opened in between.
    const std::string openFrom = openFolderOf(ostrel::path_text::getLastComponent(*folder));
    return admitProject(project_folder_jobs::read(*folder, openFrom), openFrom, refusal, readOnlyNotice);
}

// An empty string means that no such project is open. The URL is returned as a copy, so the caller
// can use it without the lock.
std::string ProjectService::openFolderOf(const std::string& name) const {
    auto lock = lockRegistry();
    const Project* project = findProject(name);
    return project == nullptr ? std::string() : project->path.getUrl();
}

// Takes a finished reading into the registry. The reading was made without the lock, so whether
// the name is still free is decided again here.
bool ProjectService::admitProject(project_folder_jobs::Reading reading, const std::string& openFrom,
                                  std::string* refusal, std::string* readOnlyNotice) {
    if (readOnlyNotice != nullptr) {
        readOnlyNotice->clear();
    }
    // A reading can come without a project and without a refusal; false is then returned and
    // `refusal` is left as it was.
    if (!reading.project) {
        if (reading.refusal.refused()) {
            reading.refusal.tell(refusal);
        }
        return false;
    }
    // Both strings are copied now, because reading.project is moved into the registry at the end
    // while the name is still needed.
    const std::string name = reading.project->path.getName();
    const std::string folder = reading.project->path.getUrl();
    auto lock = lockRegistry();
    // Refuses only if the open project is neither the one known before the reading nor the folder
    // just read. With openFrom empty and /a/amp read, a /b/amp opened meanwhile is refused, while
    // /a/amp opened meanwhile is simply replaced. The open project's URL is normalised for the
    // comparison, so another spelling of the same folder does not count as another folder.
    if (const Project* loaded = findProject(name); loaded != nullptr) {
        const std::string loadedUrl = loaded->path.getUrl();
        // Another folder opened under the name since this one was read: its tabs write by the project's name.
        if (loadedUrl != openFrom && ostrel::path_text::lexicallyNormal(loadedUrl) != folder) {
            refuse("A project named \"" + name + "\" is already open from " + loadedUrl +
                       ". Remove it before opening " + folder + ".",
                   refusal);
            return false;
        }
    }
    // Told only once the project is sure to be admitted; a refused reading leaves the notice
    // empty.
    if (!reading.readOnlyNotice.empty()) {
        ostrel::log << ostrel::WARNING << reading.readOnlyNotice << std::endl;
        if (readOnlyNotice != nullptr) {
            *readOnlyNotice = reading.readOnlyNotice;
        }
    }
    // A spec cached for an earlier project of this name describes other files, and what was found in its folders
    // meanwhile is in the new listing.
    invalidateProjectSpecCache(name);
    follower.forget(name);
    // A project already registered under the name is let go here, so pointers to it or to its
    // records must not be kept across this call.
    workspace.projects[name] = std::move(reading.project);
    return true;
}

// True means refused, with the reason logged and told. A project that is not open gives false, so
// the caller has to find that out by itself. Any path with a project segment will do, not just a
// full resource path. It takes no lock itself.
bool ProjectService::refusedAsReadOnly(const std::vector<std::string>& segments, const std::string& action,
                                       std::string* refusal) const {
    const Project* project = segments.size() > 1 ? findProject(segments[1]) : nullptr;
    if (project == nullptr || !project->readOnly) {
        return false;
    }
    refuse(readOnlyRefusal(action, segments[1]), refusal, ostrel::WARNING);
    return true;
}

// The kind's folder is listed into a temporary Project, so the registry keeps its old records for
// as long as the disk takes.
EntryResult ProjectService::loadResourcesByKind(Project& project, const std::string& kind) {
    // Listed apart, without the lock, and taken in under it.
    Project listing(project.path);
    // A failed listing returns before the registry is touched: the records of the last good
    // listing stay.
    if (EntryResult listed = project_folder_jobs::listKind(listing, kind); !listed.ok()) {
        return listed;
    }
    auto lock = lockRegistry();
    // The whole set of records is replaced, so a resource gone from the folder is gone from the
    // registry, and pointers to the old records of this kind end here. The folder's look changes
    // under the same lock, so nobody sees new records with an old look.
    project.resources[kind] = std::move(listing.resources[kind]);
    project.listedFolders[kind] = std::move(listing.listedFolders[kind]);
    return {};
}

// Takes no lock: registerMade and registerRename call it with the lock held.
void ProjectService::registerResource(Project& project, const std::string& kind, const std::string& name) {
    project_folder_jobs::addRecord(project, kind, name);
}

void ProjectService::followFolders(const std::string& projectName) {
    follower.relist(projectName);
    follower.announce();
}

// Sorted by byte value, so the result does not depend on the order of the map, and "Zoo" comes
// before "amp".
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
    // An unknown project gives a DTO with nothing filled in, not an error.
    if (project == nullptr) {
        return dto;
    }
    dto.path = project->path;
    for (const auto& [kind, what] : project->leftOutKinds) {
        dto.leftOutKinds[kind] = leftOutReason(*project, kind, what);
    }
    for (const auto& [kind, registry] : project->resources) {
        // operator[] makes the entry even if the kind has no resources, so an empty kind still
        // shows up in the DTO.
        auto& names = dto.resources[kind];
        for (const auto& entry : registry) {
            names.insert(entry.first);
        }
    }
    return dto;
}

bool ProjectService::resourceExists(const std::vector<std::string>& segments) const {
    auto lock = lockRegistry();
    return findResource(segments) != nullptr;
}

// Answers for registered resources only; resourceFileOf also gives the place where an unregistered
// one would be.
std::string ProjectService::registeredFile(const std::vector<std::string>& segments) const {
    auto lock = lockRegistry();
    const ProjectResource* record = findResource(segments);
    return record == nullptr ? std::string() : record->path.getUrl();
}

// Three steps in one call: the path is copied out under the lock, then the file is opened and
// parsed without it.
std::unique_ptr<ResourceDTO> ProjectService::loadResource(const std::vector<std::string>& segments,
                                                          LoadProgress* progress) {
    return loadResource(openResourceFile(segments), progress);
}

// Copies out all that opening and loading need, so that the rest can run on another thread. An
// unregistered resource keeps an empty path: ProjectReading::open then gives it no file, and load
// returns null before it indexes the segments, so malformed segments do no harm here.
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
    return placeOf(segments).getUrl();
}

// Without a place there is nothing to look at, and the disk is not asked.
FileLooks::Look ProjectService::lookAtResource(const std::vector<std::string>& segments) const {
    const std::string url = resourceFileOf(segments);
    return url.empty() ? FileLooks::Look{} : FileLooks::lookAt(url);
}

// A registered resource answers with its recorded path. Otherwise the path is put together from
// the project's root and the kind's extension, which gives the place of a resource that does not
// exist yet. The result is empty if the project is not open, the kind is unknown or the name is
// not valid.
ResourcePath ProjectService::placeOf(const std::vector<std::string>& segments) const {
    auto lock = lockRegistry();
    if (const ProjectResource* record = findResource(segments); record != nullptr) {
        return record->path;
    }
    // projectOfResource comes first in the condition: it returns null unless there are four
    // segments, which makes segments[3] valid to read.
    if (const Project* project = projectOfResource(segments);
        project != nullptr && isValidPathSegmentName(segments[3])) {
        return ResourcePath(segments, project->path.root, resource_kind::extensionOf(segments[2]));
    }
    return {};
}

bool ProjectService::createResource(const std::vector<std::string>& segments, std::string* refusal) {
    Refusal refused;
    std::optional<resource_file_jobs::NewResource> wanted = newResource(segments, false, refused);
    if (!wanted) {
        refused.tell(refusal);
        return false;
    }
    // Copied before `wanted` is moved into the job; registerMade needs it to tell whether the
    // project is still the same one.
    const std::string root = wanted->root;
    const resource_file_jobs::Made made = resource_file_jobs::create(resourceService, std::move(*wanted));
    if (made.refusal.refused()) {
        made.refusal.tell(refusal);
        return false;
    }
    return registerMade(made.segments, root);
}

// Collects what the creating job needs, so that it runs without the registry. Only a missing
// project or an unknown kind is refused here; the read-only state and the reason for a left-out
// kind are handed on in the result.
std::optional<resource_file_jobs::NewResource> ProjectService::newResource(const std::vector<std::string>& segments,
                                                                           bool takeFreeName, Refusal& refused) const {
    auto lock = lockRegistry();
    const Project* project = projectOfResource(segments);
    if (project == nullptr) {
        refused = {"Cannot create " + resourceNameOf(segments) + ": there is no such kind folder in an open project."};
        return std::nullopt;
    }
    const std::string& kind = segments[2];
    resource_file_jobs::NewResource wanted{segments, project->path.root, takeFreeName, {}, project->readOnly, {}};
    // The names registered now, copied; a kind with no registry entry leaves the set empty.
    if (const auto registry = project->resources.find(kind); registry != project->resources.end()) {
        for (const auto& entry : registry->second) {
            wanted.registered.insert(entry.first);
        }
    }
    if (const auto leftOut = project->leftOutKinds.find(kind); leftOut != project->leftOutKinds.end()) {
        wanted.leftOut = leftOutReason(*project, kind, leftOut->second);
    }
    return wanted;
}

// Nothing is returned for a resource that is not registered. Once findResource has succeeded,
// findProject and resources.at cannot miss, because the lock is held throughout.
std::optional<resource_file_jobs::Copy> ProjectService::copyOf(const std::vector<std::string>& segments) const {
    auto lock = lockRegistry();
    if (findResource(segments) == nullptr) {
        return std::nullopt;
    }
    const Project* project = findProject(segments[1]);
    resource_file_jobs::Copy copy{segments, project->path.root, {}};
    for (const auto& entry : project->resources.at(segments[2])) {
        copy.registered.insert(entry.first);
    }
    return copy;
}

// Registers a file that is already on disk, whether createResource made it or openResource found
// it. Both worked without the lock, so the project is looked up again.
bool ProjectService::registerMade(const std::vector<std::string>& segments, const std::string& root) {
    auto lock = lockRegistry();
    Project* project = projectOfResource(segments);
    // The name alone is not enough: if the file was made under root /a and the project has since
    // been closed and opened again from /b, the file does not belong to the open one and is not
    // registered.
    if (project == nullptr || project->path.root != root || !isValidPathSegmentName(segments[3])) {
        ostrel::log << ostrel::INFO << "Not registering " << resourceNameOf(segments) << ": its project "
                    << quotedName(segments.size() > 1 ? segments[1] : std::string()) << " is no longer open there."
                    << std::endl;
        return false;
    }
    registerResource(*project, segments[2], segments[3]);
    // A new log leaves the cached spec as it is; a new resource of another kind drops it.
    if (segments[2] != resource_kind::LOG) {
        invalidateProjectSpecCache(segments[1]);
    }
    return true;
}

bool ProjectService::openResource(const std::vector<std::string>& segments) {
    std::string url;
    std::string root;
    {
        // The lock covers only the working out of the path and ends with this block, before the
        // disk is asked.
        auto lock = lockRegistry();
        const Project* project = projectOfResource(segments);
        if (project == nullptr || !isValidPathSegmentName(segments[3])) {
            return false;
        }
        root = project->path.root;
        url = ResourcePath(segments, root, resource_kind::extensionOf(segments[2])).getUrl();
    }
    // A missing file ends it here. A present one goes through registerMade, which checks the
    // project again, since it may have been closed during the look.
    return resource_file_jobs::present(url) && registerMade(segments, root);
}

bool ProjectService::renameResource(const std::vector<std::string>& segments, const std::string& newName,
                                    std::string* refusal) {
    Refusal refused;
    const std::optional<resource_file_jobs::Move> move = renaming(segments, newName, refused);
    if (!move) {
        refused.tell(refusal);
        return false;
    }
    // The file is moved before the registry is changed, so a refused move leaves the registry as
    // it was.
    if (const Refusal moved = resource_file_jobs::move(*move); moved.refused()) {
        moved.tell(refusal);
        return false;
    }
    registerRename(segments, newName);
    return true;
}

// Checks the renaming against the registry and works out both paths. A refusal names the first
// check that fails: not registered, read-only, invalid name, name taken.
std::optional<resource_file_jobs::Move> ProjectService::renaming(const std::vector<std::string>& segments,
                                                                 const std::string& newName, Refusal& refused) const {
    auto lock = lockRegistry();
    const ProjectResource* record = findResource(segments);
    if (record == nullptr) {
        refused = {"Cannot rename " + resourceNameOf(segments) + ": it is not a resource of an open project."};
        return std::nullopt;
    }
    // findResource has found the record through this project, so findProject cannot return null
    // here or below.
    if (findProject(segments[1])->readOnly) {
        refused = {readOnlyRefusal("Cannot rename " + resourceNameOf(segments), segments[1]), ostrel::WARNING};
        return std::nullopt;
    }
    const std::string renamingText = "Cannot rename " + quotedName(segments[3]) + " to " + quotedName(newName) + ": ";
    if (!isValidPathSegmentName(newName)) {
        refused = {renamingText + std::string(PATH_SEGMENT_NAME_RULE) + "."};
        return std::nullopt;
    }
    // The record itself counts too, so renaming a resource to its present name is refused as
    // taken.
    if (findProject(segments[1])->resources.at(segments[2]).count(newName) > 0) {
        refused = {renamingText + "the project " + quotedName(segments[1]) + " has a " + segments[2] +
                   " of that name already."};
        return std::nullopt;
    }
    // A copy with only the last segment changed: project, kind, root and extension stay, and the
    // registered record is not touched until the move has succeeded.
    ResourcePath renamed = record->path;
    renamed.segments[3] = newName;
    const std::string source = record->path.getUrl();
    return resource_file_jobs::Move{source, renamed.getUrl(), renamingText, "Cannot rename " + source + ": "};
}

void ProjectService::registerRename(const std::vector<std::string>& segments, const std::string& newName) {
    auto lock = lockRegistry();
    Project* project = projectOfResource(segments);
    if (project == nullptr) {
        return;
    }
    auto& registry = project->resources[segments[2]];
    std::string source;
    // Extracting the node changes the key without making a new record, so its other contents are
    // kept. The old URL is read before the path changes, because forgetCircuit needs the file's
    // old place.
    if (auto node = registry.extract(segments[3]); !node.empty()) {
        source = node.mapped()->path.getUrl();
        node.key() = newName;
        node.mapped()->path.segments[3] = newName;
        // If a listing has registered the new name meanwhile, insert leaves that record in place
        // and the extracted one is dropped.
        registry.insert(std::move(node));
    } else if (registry.count(newName) == 0) {
        // Found moved by a listing meanwhile; registered under its new name all the same.
        registerResource(*project, segments[2], newName);
    }
    // `source` is empty if the old name was no longer registered; there is then no old path to
    // forget.
    if (segments[2] == resource_kind::CIRCUIT && !source.empty()) {
        specBuilder->forgetCircuit(source);
    }
    invalidateProjectSpecCache(segments[1]);
}

// Drops the record only; nothing is removed from disk here. A resource or kind that is not
// registered is passed over.
void ProjectService::forgetResource(const std::vector<std::string>& segments) {
    {
        auto lock = lockRegistry();
        if (Project* project = projectOfResource(segments); project != nullptr) {
            if (auto kind = project->resources.find(segments[2]); kind != project->resources.end()) {
                kind->second.erase(segments[3]);
            }
        }
    }
    // Runs even if no record was erased, as long as the path names a project.
    if (segments.size() > 1) {
        invalidateProjectSpecCache(segments[1]);
    }
}

bool ProjectService::renameProject(const std::string& oldName, const std::string& newName, std::string* refusal) {
    Refusal refused;
    const std::optional<ProjectRenaming> plan = projectRenaming(oldName, newName, refused);
    if (!plan) {
        refused.tell(refusal);
        return false;
    }
    const project_folder_jobs::Moving moved = project_folder_jobs::move(plan->root, oldName, newName, plan->kinds);
    if (moved.refusal.refused()) {
        moved.refusal.tell(refusal);
        return false;
    }
    // False if the registry changed during the move so that the renaming no longer fits it.
    return registerProjectRename(oldName, newName, moved.looks);
}

std::optional<ProjectService::ProjectRenaming>
ProjectService::projectRenaming(const std::string& oldName, const std::string& newName, Refusal& refused) const {
    auto lock = lockRegistry();
    const std::string renamingText =
        "Cannot rename the project " + quotedName(oldName) + " to " + quotedName(newName) + ": ";
    const Project* project = findProject(oldName);
    if (project == nullptr) {
        refused = {renamingText + "no project of that name is open."};
        return std::nullopt;
    }
    // This also refuses a project's own name, since the project itself is found under it.
    if (findProject(newName) != nullptr) {
        refused = {renamingText + "a project of that name is open already."};
        return std::nullopt;
    }
    if (!isValidPathSegmentName(newName)) {
        refused = {renamingText + std::string(PATH_SEGMENT_NAME_RULE) + "."};
        return std::nullopt;
    }
    // The kinds are those whose folders have been listed. The looks that come back with the move
    // are matched to them by kind in registerProjectRename.
    ProjectRenaming plan{project->path.root, {}};
    for (const auto& entry : project->listedFolders) {
        plan.kinds.push_back(entry.first);
    }
    return plan;
}

bool ProjectService::registerProjectRename(const std::string& oldName, const std::string& newName,
                                           const std::map<std::string, FileLooks::Look>& looks) {
    auto lock = lockRegistry();
    // Checked again because the lock was free during the move: the old project may have been
    // closed, or another opened under the new name.
    if (findProject(oldName) == nullptr || findProject(newName) != nullptr) {
        return false;
    }
    auto node = workspace.projects.extract(oldName);
    // Taken before the path changes: the spec builder is told to forget the project by its old
    // URL.
    const std::string oldUrl = node.mapped()->path.getUrl();
    node.key() = newName;
    Project& moved = *node.mapped();
    // The project's name stands in its own path and in the path of each record, so all are changed
    // under one lock. `moved` refers to the Project that the node points to, not to the node, and
    // is not affected when the node is put back.
    moved.path.segments[1] = newName;
    for (auto& [kind, registry] : moved.resources) {
        for (auto& [name, record] : registry) {
            record->path.segments[1] = newName;
        }
    }
    // Its folders are where they were, under the new name: as looked at there, so that they are listed again only
    // once they change.
    for (auto& [kind, listed] : moved.listedFolders) {
        // A kind without a new look keeps the one it had.
        if (const auto look = looks.find(kind); look != looks.end()) {
            listed.look = look->second;
        }
    }
    // Cannot collide: the new name was found free under this same hold of the lock.
    workspace.projects.insert(std::move(node));
    follower.forget(oldName);
    lookings.rename(oldName, newName);
    specBuilder->forgetProject(oldUrl);
    invalidateProjectSpecCache(oldName);
    invalidateProjectSpecCache(newName);
    return true;
}

// Asks the disk and waits for the answer, though without the registry's lock; builtWhenLastSeen is
// the one that does not wait.
bool ProjectService::isProjectBuilt(const std::string& name) const {
    const std::string url = openFolderOf(name);
    return !url.empty() && project_folder_jobs::built(url, name);
}

// Returns the last known answer at once and has a fresh look made in the background, so a change
// shows in a later call. The answers are kept by folder URL, so a project opened under the same
// name from elsewhere does not inherit them.
bool ProjectService::builtWhenLastSeen(const std::string& name) {
    const std::string url = openFolderOf(name);
    if (url.empty()) {
        return false;
    }
    std::shared_ptr<BuildSeen>& seen = buildsSeen[url];
    if (!seen) {
        seen = std::make_shared<BuildSeen>();
    }
    // One look at a time: a disk that stalls is not asked again until it has answered.
    if (!seen->looking.exchange(true)) {
        // The job captures copies and a shared pointer to the state, not `this`, so a late answer
        // can be stored without the service.
        lookingThread(name).post([seen, url, name] {
            // The answer is stored before `looking` is cleared, so a new look cannot start until
            // this one's result is in place.
            seen->built = project_folder_jobs::built(url, name);
            seen->looking = false;
        });
    }
    return seen->built;
}

// The resource need not be registered: an open project, the right path shape and valid names are
// enough. Zero is returned if these are not met.
std::int64_t ProjectService::getResourceLastModTime(const std::vector<std::string>& segments) const {
    // Root and extension stay empty until the project is found, so the message below shows the
    // path without them.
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
    // The disk is asked after the lock has been released.
    return resource_file_jobs::modifiedTime(path.getUrl());
}

// The cache is given a function, not ready-made sources, because getting the sources relists the
// project's folders. It returns nothing for a project that is not open.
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

// The relisting comes before the copy, so the copy has its result. The project may be closed
// between the two; copySpecSources then finds nothing and no sources are returned.
std::optional<ProjectSpecBuilder::Sources> ProjectService::specSourcesOf(const std::string& projectName) {
    // A circuit another program added or removed is in the spec, and the folder's look with it.
    follower.relist(projectName);
    std::optional<SpecSourcesCopy> copy = copySpecSources(projectName);
    return copy ? std::optional<ProjectSpecBuilder::Sources>(std::move(copy->registered)) : std::nullopt;
}

// The follower's round, the circuits and the look of their folder are taken under one hold of the
// lock, so they belong to the same state of the registry. Nothing is returned if the project is
// not open or the follower has no round for it.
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
            // The segments are set from the project's name and the registry key; root and
            // extension come from the record.
            path.segments = {PROJECTS, projectName, resource_kind::CIRCUIT, name};
            sources.circuits.push_back(std::move(path));
        }
    }
    // Without a listed circuit folder, circuitFolder keeps its default value.
    if (const auto folder = project->listedFolders.find(resource_kind::CIRCUIT);
        folder != project->listedFolders.end()) {
        sources.circuitFolder = folder->second.look;
    }
    return copy;
}

void ProjectService::invalidateProjectSpecCache(const std::string& projectName) {
    specCache->invalidate(projectName);
}

// The clearing up below is done even if no such project was open; the result tells whether one was
// closed.
bool ProjectService::closeProject(const std::string& name) {
    auto lock = lockRegistry();
    // Has to come before workspace.closeProject, since the URL is read from the Project that the
    // closing lets go.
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

// Finds registered resources only. Null stands for every kind of miss: a malformed path, a project
// that is not open, a kind without records or an unknown name. The caller holds the lock for as
// long as it uses the pointer.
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

// Asks less than findResource: the kind must be known and the project open, but the resource need
// not be registered. The name in segments[3] is not checked here. A non-null result guarantees
// four segments.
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
