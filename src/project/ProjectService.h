#pragma once

#include "core/files/EntryResult.h"
#include "core/files/FileLooks.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/Observer.h"
#include "core/system/LookingThreads.h"
#include "model/ProjectSpec.h"
#include "model/resources/ProjectDTO.h"
#include "model/resources/ProjectInterface.h"
#include "model/resources/ProjectResource.h"
#include "model/resources/ResourceDTO.h"
#include "model/resources/ResourceKinds.h"
#include "project/DocumentWrite.h"
#include "project/FolderFollower.h"
#include "project/OpenDocuments.h"
#include "project/OpenedResource.h"
#include "project/ProjectFolderJobs.h"
#include "project/ProjectSpecBuilder.h"
#include "project/Refusal.h"
#include "project/ResourceFileJobs.h"
#include "project/ResourceListChange.h"
#include "project/SpecSourcesCopy.h"

class LoadProgress;
class Project;
class ProjectReading;
class ProjectSpecCache;
class ResourceService;
class Workspace;

// The registry of project folders and of the resource files inside them. A project folder is loaded into the
// workspace with, for every resource file, its complete path and the writer of its kind; resources are
// parsed on demand (never kept), written back, created and renamed. A project's spec is built from its files and
// cached until one of its resources is saved or created, or until a file it was read from no longer tells what it
// told when it was read (another program's write); the service hands its spec requests to its ProjectSpecCache,
// which decides when to build and who waits for a build, and drops the cached specs whenever it changes a project. A
// spec built again reads only the circuits that changed since the last build (see ProjectSpecBuilder).
//
// Paths travel as segment lists: "projects", P for a project, "projects", P, kind, NAME for a resource. Only this
// service completes them with the kind's extension and the project's folder.
//
// Threads: everything runs on the GUI thread except `getProjectSpec`, `findProjectSpec` and `getProjectSignals`, which
// a unit's write thread and the workers that build specs in the background also call. What reads or writes the disk
// (an opening, a new resource, a rename...) does so where it is called; the window's thread has the disk's part of the
// user's operations done beside it instead (see ResourceFileJobs and ProjectFolderJobs), from what the registry gives
// it, and takes what they did into the registry with the steps named with each operation. The service guards the
// workspace's projects with one lock, never held while it reads files; its spec cache has a lock of its own and asks
// the service for what a spec is built from. Code that edits `Workspace::projects` or a project's registry directly
// must hold `lockRegistry()`, and drop the project's cached specs after.
//
// What the files are read with (see ProjectReading) is shared with the jobs beside the window, which may outlive the
// service; what such a job needs of the registry is copied out before it is posted (resourceToOpen, resourceFileOf,
// copySpecSources, prepareSave), on the window's thread and without a look at the disk.
class ProjectService {
public:
    ProjectService(Workspace& workspace, std::shared_ptr<ProjectReading> reading);
    virtual ~ProjectService();

    ProjectService(const ProjectService&) = delete;
    ProjectService& operator=(const ProjectService&) = delete;

    // Registers the project folder at `folderUrl` under the folder's own name, its parent as root, and lists the
    // files of every kind folder (creating the missing ones). False, with nothing changed, when nothing exists
    // there, when it is not a folder or cannot be listed, or when a project of that name is already open from
    // another folder (loading the same folder again replaces its entry). A refusal is logged at ERROR and, when
    // `refusal` is given, described there for the user. A kind folder that is missing and cannot be made (the
    // project folder is read-only) leaves that kind empty and opens the project read-only; `readOnlyNotice`, when
    // given, then says so for the user (it is emptied otherwise). A kind whose folder's place holds a plain file, a
    // link that leads nowhere or round in a loop (or anything else but a folder or a link to one) is left out: listed
    // empty, named with why in the project's `leftOutKinds`, and what is there is left as it is. Reads the disk where
    // it is called: the window's thread reads the folder beside it (see project_folder_jobs::read) and admits what was
    // read with admitProject.
    bool loadProject(const std::string& folderUrl, std::string* refusal = nullptr,
                     std::string* readOnlyNotice = nullptr);
    // The folder of the open project of that name; empty when none is open.
    std::string openFolderOf(const std::string& name) const;
    // Registers a project folder as read (see loadProject), unless a project of its name has opened from another
    // folder than `openFrom`, the one its reading was compared with, since. Refusals and notices as loadProject's.
    bool admitProject(project_folder_jobs::Reading reading, const std::string& openFrom, std::string* refusal = nullptr,
                      std::string* readOnlyNotice = nullptr);
    // Registers the files of one kind folder of the project, replacing what the kind had; when the folder cannot be
    // listed, the answer says why and the kind is left as it was.
    EntryResult loadResourcesByKind(Project& project, const std::string& kind);
    // Follows what other programs do to the project's folders (see FolderFollower) in one round where it is called,
    // telling what changed to the subscribers of resourceListChanges. The window's thread follows them beside it,
    // step by step, through folderFollower().
    void followFolders(const std::string& projectName);
    FolderFollower& folderFollower() { return follower; }
    // Tells each resource that another program added or removed, on the GUI thread (see followFolders).
    Subject<ResourceListChange>& resourceListChanges() { return follower.changes(); }
    // The thread beside the window's that looks at the project's files for those who follow them (see LookingThread):
    // one for each project, so that a disk that stalls holds only the looks at what lives on it. The window's thread.
    LookingThread& lookingThread(const std::string& projectName) { return lookings.of(projectName); }
    // Runs every look where it is posted from now on (see LookingThread::runInline).
    void runLooksInline() { lookings.runInline(); }
    // What the files are read with, for a job beside the window to hold (see ProjectReading).
    const std::shared_ptr<ProjectReading>& reading() const { return shared; }
    // The documents the tabs hold open (see OpenDocuments).
    OpenDocuments& openDocuments() { return documents; }
    // The project's path and its sorted resource names per kind; empty for an unknown name.
    ProjectDTO getProject(const std::string& name) const;
    // The names of the open projects, sorted.
    std::vector<std::string> getProjectNames() const;
    // True exactly for a registered resource path.
    bool resourceExists(const std::vector<std::string>& segments) const;
    // The complete path of a registered resource's file; empty when it is not registered.
    std::string registeredFile(const std::vector<std::string>& segments) const;
    // The complete path a resource path of an open project has, registered or not; an empty path for anything else.
    ResourcePath placeOf(const std::vector<std::string>& segments) const;
    // Three outcomes: none when the resource is not registered or an error escaped its reader (logged); a handle
    // without a document when its file could not be opened (`unopened` set: a pipe or anything else but a regular
    // file is refused at once, never waited on) or the reader rejected it, `refusal` saying why (logged); a handle
    // whose document carries the complete path. May run on a worker thread: with `progress`, the read reports how far
    // it has got and stops once the progress is cancelled (no handle then).
    std::unique_ptr<ResourceDTO> loadResource(const std::vector<std::string>& segments,
                                              LoadProgress* progress = nullptr);
    // Opens a registered resource's file for reading, once, never waiting (see ReadableFile). The answer's file is null
    // when the resource is not registered, and not open, saying why, when the file cannot be opened.
    OpenedResource openResourceFile(const std::vector<std::string>& segments) const;
    // The registered resource as openResourceFile would open it, its file not opened yet (ProjectReading::open opens
    // it): no path when the resource is not registered. Looks at no disk.
    OpenedResource resourceToOpen(const std::vector<std::string>& segments) const;
    // `loadResource` of the resource whose file `openResourceFile` opened: its kind's reader reads that very file,
    // which is not opened again by its name. Same outcomes.
    std::unique_ptr<ResourceDTO> loadResource(const OpenedResource& opened, LoadProgress* progress = nullptr);
    // Writes the document to the registered file with the kind's writer and drops the project's cached
    // spec. False when the resource is not registered, its project was opened read-only, its kind has no writer,
    // there is no document or it is not of its kind, or the write failed (the old file then stays as it was). A refusal
    // is logged and, when `refusal` is given, described there for the user; so is one of the operations below that take
    // `refusal`. A link at the document's name is never written through, wherever it leads: the refusal names it and
    // tells the user to replace it by a copy of the file to edit it here.
    //
    // No save writes over a change it did not read: when the handle says which file its document was read from (see
    // ResourceDTO::readFrom), the save is refused, writing nothing, once a look at the file tells otherwise (another
    // program wrote it or removed it since). `savedAs`, when given, receives the file as the save left it: what the
    // next save of the same document must find there.
    //
    // Writes on the calling thread: the window's saves hand the write beside it instead, in the two halves below.
    bool saveResource(const std::vector<std::string>& segments, const ResourceDTO& resourceDTO,
                      std::string* refusal = nullptr, FileLooks::Look* savedAs = nullptr);
    // What a save of the document writes and checks, made from memory alone, without a look at the disk, so that the
    // window's thread can hand the write beside it (see document_write::write): the registered file, its project's
    // folder, the writer's bytes, and what the file must still hold (the handle's `readFrom`, else the document's
    // origin when it was read from that very file). None, for the reasons `saveResource` refuses before it writes.
    std::optional<document_write::PreparedSave> prepareSave(const std::vector<std::string>& segments,
                                                            const ResourceDTO& resourceDTO,
                                                            std::string* refusal = nullptr) const;
    // Drops what the project's spec was built from the saved file: called when the write is handed over, so that no
    // spec read after that describes the file as it was, and again once the write has answered, for a spec read
    // while it waited.
    void forgetSavedFile(const document_write::PreparedSave& save);
    // The resource's file as a look at it finds it now (its status only); a path of an open project that is no longer
    // registered is looked at where its file would be. No path for anything else.
    FileLooks::Look lookAtResource(const std::vector<std::string>& segments) const;
    // The complete path of the file lookAtResource looks at; empty for anything else. Looks at no disk.
    std::string resourceFileOf(const std::vector<std::string>& segments) const;
    // Writes the kind's empty document under a new name, registers it and drops the project's cached
    // spec. The first circuit of a project that has none registered is written marked as its main circuit. False,
    // registering nothing, for an unknown project or kind, a project opened read-only, a kind left out at the project's
    // opening, a name that cannot be a file name, a log (logs only come from a unit), a file of that name already on
    // disk, or a failed write. Writes where it is called: the window's thread has the file made beside it from
    // newResource (see resource_file_jobs::create) and registers it with registerMade.
    bool createResource(const std::vector<std::string>& segments, std::string* refusal = nullptr);
    // What a new resource at the path needs of the registry, copied out (with the first free name made from NAME in
    // its place when `takeFreeName`); none, with the refusal in `refused`, for a path of no open project's kind folder.
    std::optional<resource_file_jobs::NewResource> newResource(const std::vector<std::string>& segments,
                                                               bool takeFreeName, Refusal& refused) const;
    // What a copy of the registered resource needs of the registry, copied out; none when it is not registered.
    std::optional<resource_file_jobs::Copy> copyOf(const std::vector<std::string>& segments) const;
    // Registers a file the studio made in a project folder (a new resource, a copy) and drops the project's cached
    // spec. False, registering nothing, once the project under `root` is no longer open.
    bool registerMade(const std::vector<std::string>& segments, const std::string& root);
    // Registers a file that appeared on disk after the project was loaded (a freshly recorded log). False when the
    // project is unknown, the kind or name is not valid, or no such file exists.
    bool openResource(const std::vector<std::string>& segments);
    // Renames a registered resource's file and its registration. False, changing nothing, when it is not
    // registered, its project was opened read-only, the new name is not a valid file name or is registered already,
    // something of that name is on disk, or the file system refuses. Moves the file where it is called: the window's
    // thread has it moved beside it from renaming (see resource_file_jobs::move) and registers it with
    // registerRename.
    bool renameResource(const std::vector<std::string>& segments, const std::string& newName,
                        std::string* refusal = nullptr);
    // The move a rename of the registered resource makes; none, with the refusal in `refused`, for one of the reasons
    // renameResource refuses before it looks at the disk.
    std::optional<resource_file_jobs::Move> renaming(const std::vector<std::string>& segments,
                                                     const std::string& newName, Refusal& refused) const;
    // Registers a resource's file moved to its new name and drops the project's cached spec.
    void registerRename(const std::vector<std::string>& segments, const std::string& newName);
    // Forgets a registered resource whose file the studio deleted and drops the project's cached spec.
    void forgetResource(const std::vector<std::string>& segments);
    // Renames the project folder and re-registers the project under the new name. False, changing nothing, when
    // the old name is not registered, the new one is or is not a valid folder name, something of that name is
    // beside the folder, or the rename is refused. Moves the folder where it is called: the window's thread has it
    // moved beside it (see project_folder_jobs::move) with what projectRenaming gives, and registers the move with
    // registerProjectRename.
    bool renameProject(const std::string& oldName, const std::string& newName, std::string* refusal = nullptr);
    // What a rename of the project needs: the folder that holds the project's and the kinds it lists; none, with the
    // refusal in `refused`, for one of the reasons renameProject refuses before it looks at the disk.
    struct ProjectRenaming {
        std::string root;
        std::vector<std::string> kinds;
    };
    std::optional<ProjectRenaming> projectRenaming(const std::string& oldName, const std::string& newName,
                                                   Refusal& refused) const;
    // Re-registers the project whose folder was moved under the new name, with its kind folders as looked at in their
    // new place. False, changing nothing, once the old name is no longer open or the new one is.
    bool registerProjectRename(const std::string& oldName, const std::string& newName,
                               const std::map<std::string, FileLooks::Look>& looks);
    // True when the project is registered and its folder holds the device image of a build (see BuildLayout). Looks
    // at the disk where it is called.
    bool isProjectBuilt(const std::string& name) const;
    // isProjectBuilt as a look beside the window found it last (false before the first has answered), the next look
    // asked for at once on the project's looking thread. The window's thread; looks at no disk itself.
    bool builtWhenLastSeen(const std::string& name);
    // Last modification time of a resource's file in nanoseconds since the epoch; 0 when unknown.
    std::int64_t getResourceLastModTime(const std::vector<std::string>& segments) const;
    // The project's spec, built and cached on first request and shared read-only by everyone who asks (never
    // null). Never raises: a part that cannot be read (a circuit, the build's interface description) is left out
    // and logged at ERROR. An unknown project gives an empty spec, which is not cached. A request made while
    // another thread builds the spec from the same files waits for that build instead of reading them again.
    // With `progress`, the request stops once the progress is cancelled and gives null; only its cancellation
    // counts here, not its fraction.
    std::shared_ptr<const ProjectSpec> getProjectSpec(const std::vector<std::string>& segments,
                                                      LoadProgress* progress = nullptr);
    // The cached spec; null when none is cached, or when a file it was read from has changed since (see
    // ProjectSpecCache::find). Looks at the statuses of its files, reads none.
    std::shared_ptr<const ProjectSpec> findProjectSpec(const std::vector<std::string>& segments);
    // The cached spec as kept, whatever its files tell now (see ProjectSpec::matchesDisk); null when none is cached.
    // Looks at no file.
    std::shared_ptr<const ProjectSpec> keptProjectSpec(const std::vector<std::string>& segments) const;
    // Drops a cached spec whose files were found changed, unless another has taken its place meanwhile.
    void dropChangedProjectSpec(const std::vector<std::string>& segments,
                                const std::shared_ptr<const ProjectSpec>& changed);
    // Moves on whenever cached specs are dropped because the studio changed files (of any project). A spec whose read
    // began before it last moved may not describe the files as they are; what other programs change, which moves
    // nothing here, each spec tells itself (ProjectSpec::matchesDisk).
    std::uint64_t specGeneration() const;
    // The signals of the project's last build, as its spec holds them: the cached spec's, else read from the build's
    // interface description alone, without reading a circuit. Empty for an unknown project (logged at WARNING as
    // `getProjectSpec` logs it) or a project without a build. Never null.
    std::shared_ptr<const ProjectInterface> getProjectSignals(const std::string& projectName);
    // What a read of the open project's spec beside the window needs of the registry (see SpecSourcesCopy); none for a
    // project not open. Looks at no disk.
    std::optional<SpecSourcesCopy> copySpecSources(const std::string& projectName) const;
    // Drops every cached spec of the project.
    void invalidateProjectSpecCache(const std::string& projectName);
    // Takes the project out of the workspace (its folder stays on disk) and drops its cached specs. False
    // when no project of that name is loaded.
    bool closeProject(const std::string& name);

    // Held while editing the workspace's projects or a project's registry from outside the service.
    std::unique_lock<std::recursive_mutex> lockRegistry() const;

private:
    // The registered record of a resource path; null when it is not registered. Caller holds the lock.
    ProjectResource* findResource(const std::vector<std::string>& segments) const;
    Project* findProject(const std::string& name) const;
    // Whether the resource's project was opened read-only; refuses, in the action's words, when it was. Caller holds
    // the lock.
    bool refusedAsReadOnly(const std::vector<std::string>& segments, const std::string& action,
                           std::string* refusal) const;
    // The loaded project of a resource path of a known kind; null otherwise.
    Project* projectOfResource(const std::vector<std::string>& segments) const;
    // What the spec of the open project is built from, copied out under the lock once the circuit folder has been
    // listed again if it changed; none for a project not open. Any thread.
    std::optional<ProjectSpecBuilder::Sources> specSourcesOf(const std::string& projectName);
    // Registers the file of that name in the kind's folder, with its kind's writer. Caller holds the lock.
    void registerResource(Project& project, const std::string& kind, const std::string& name);

    Workspace& workspace;
    std::shared_ptr<ProjectReading> shared;
    // Parts of the shared reading.
    ResourceService& resourceService;
    ProjectSpecBuilder* const specBuilder;
    ProjectSpecCache* const specCache;

    // What the looks at each project folder's build found, by folder; shared with the look under way.
    struct BuildSeen {
        std::atomic<bool> built{false};
        std::atomic<bool> looking{false};
    };
    std::map<std::string, std::shared_ptr<BuildSeen>> buildsSeen;

    mutable std::recursive_mutex registryMutex;
    // Handed the registry it keeps: the lock, the projects and the registering of a file.
    FolderFollower follower{{registryMutex, [this](const std::string& name) { return findProject(name); },
                             [this](Project& project, const std::string& kind, const std::string& name) {
                                 registerResource(project, kind, name);
                             }}};
    OpenDocuments documents;
    // Last, so gone first: no look is posted once the rest has gone, and one under way ends on its own thread.
    LookingThreads lookings;
};
