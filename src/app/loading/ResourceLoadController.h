#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/NavigationService.h"
#include "app/loading/ProjectOperations.h"
#include "core/LifetimeGuard.h"
#include "project/Refusal.h"
#include "project/ResourceFileJobs.h"

class AssetManager;
class ExplorerPresenter;
class ProjectService;
class UIGraphicsAccesoryBuilder;

// Carries out what the explorer asks of single resources: new resources under free names, duplicates, renames and
// removals. Each keeps the file, the project's registry, the explorer tree and the tab cache in step. Resources are
// addressed as "projects", P, kind, name; their kind folder as "projects", P, kind. A refused operation is shown to the
// user as an error that says what was refused and why.
//
// Each runs as one of the project's operations (see ProjectOperations): its disk part beside the window, in the order
// asked, what it changes in the registry, the explorer and the tabs once its disk has answered. A disk that answers at
// once (a look run inline) ends it before the call returns.
class ResourceLoadController {
public:
    ResourceLoadController(AssetManager& assetManager, NavigationService& navigation, ExplorerPresenter& explorer,
                           ProjectService& projectService, ProjectOperations& operations,
                           UIGraphicsAccesoryBuilder& uiBuilder);
    virtual ~ResourceLoadController();

    ResourceLoadController(const ResourceLoadController&) = delete;
    ResourceLoadController& operator=(const ResourceLoadController&) = delete;

    // The first of base, base1, base2, ... that the kind folder has not registered and whose file name holds nothing
    // on disk (a link to nowhere counts as taken). Looks at the disk where it is called: the operations below look
    // beside the window.
    std::string getValidName(std::vector<std::string> folder, std::string base);
    // Creates the kind's empty document under the first free name, shows it and opens its tab. Gives its path when it
    // was made by the time this returns; an empty path when it is still waited for or could not be created (the user
    // is told why, and nothing else is shown).
    std::vector<std::string> createAndNameResource(std::vector<std::string> folder, std::string base);
    // Copies a resource under the first free name made from its own and shows the copy. A copy whose file is on disk
    // already, or that cannot be written, is refused.
    void duplicateResource(std::vector<std::string> path);
    // Renames a resource 1 ms later and opens its tab under the new name. A name that cannot be a file name, or a
    // rename that the project service or the file system refuses, changes nothing; its own name changes nothing,
    // silently.
    void renameResource(std::vector<std::string> path, std::string name);
    // Deletes a resource's file and forgets it 1 ms later, then shows its project's tab. A file the system does not
    // let go is kept with its row and its tab, and the user is told why.
    void removeResource(std::vector<std::string> path);

    // Registers a log a unit recorded into its project once a look beside the window finds its file there, shows its
    // row, and lets go of a tab kept of what the log held before (see BackgroundResourceService). Nothing is shown
    // while the disk does not answer: the user asked for nothing.
    void registerRecording(std::vector<std::string> path);

    // What the background resource service and the explorer reach through this controller.
    ProjectService& getProjectService() { return projectService; }
    ExplorerPresenter& getExplorer() { return explorer; }
    NavigationService& getNavigation() { return navigation; }
    ProjectOperations& getOperations() { return operations; }

private:
    // What a new resource's or a copy's disk part did, and the new file prepared for its tab when it opens one.
    struct Made {
        resource_file_jobs::Made made;
        std::string root;
        std::optional<PreparedResource> prepared;
        // The original's name, for a copy.
        std::string original;
    };

    void renameNow(const std::vector<std::string>& path, const std::string& name);
    void removeNow(const std::vector<std::string>& path);
    // The step that makes a new resource under the first free name made from the path's, prepared for its tab when
    // it is `shown`; none, the refusal told under `title`, for a path of no open project's kind folder.
    std::optional<ProjectOperations::Step<Made>> newResource(const std::vector<std::string>& path,
                                                             const ProjectOperations::Note& note, const char* title,
                                                             bool shown);
    // Registers and shows what was made, or tells why nothing was; gives its path through `made`.
    void takeMade(Made answer, ProjectOperations::Ending ending, const char* title, std::vector<std::string>* made);
    // Logs the refusal and tells the user.
    void refuse(const std::string& title, const std::string& text);
    void tell(const std::string& title, const Refusal& refused);
    // "The disk of F does not answer: " is followed by the words of what waits for it.
    std::string projectFolder(const std::string& project) const;

    AssetManager& assetManager;
    NavigationService& navigation;
    ExplorerPresenter& explorer;
    ProjectService& projectService;
    ProjectOperations& operations;
    UIGraphicsAccesoryBuilder& uiBuilder;
    // Last: deferred renames and removals, and the ends of operations, are dropped once the controller is gone.
    LifetimeGuard lifetime;
};
