/*
 * Turns requests to open, create, rename or close a project into operations queued under the
 * project's name. A begin step, run on the window's thread when the operation's turn comes, checks
 * the current state and either ends the operation with nullopt or returns a disk part; that part
 * works on copied values, and its answer goes to an end step that updates the workspace, explorer,
 * tabs and settings. Creating a project finishes by opening it the ordinary way. Renaming and
 * closing first pass through a 1 ms timer. The steps test the controller's lifetime before they
 * touch it, since the queue may still hold them once it is gone.
 */
#include "app/loading/ProjectLoadController.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/NavigationService.h"
#include "app/SettingsSaving.h"
#include "app/loading/ProjectOperations.h"
#include "core/Logger.h"
#include "core/PathSegmentName.h"
#include "core/ResourceCache.h"
#include "core/files/PathText.h"
#include "device/DeviceRegistry.h"
#include "project/ApplicationConfigController.h"
#include "project/ProjectFolderJobs.h"
#include "project/ProjectService.h"
#include "project/RefusalText.h"
#include "ui/AssetManager.h"
#include "ui/ExplorerPresenter.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

namespace {

using Ending = ProjectOperations::Ending;

const char* const PROJECTS = "projects";
const char* const CREATE_TITLE = "Cannot create the project";
const char* const RENAME_TITLE = "Cannot rename the project";

// The rename and removal rely on this before they read path[1]. A longer path such as {"projects",
// "a", "x"} is turned away too, so a row below a project never renames or closes the project.
bool isProjectPath(const std::vector<std::string>& path) {
    return path.size() == 2 && path[0] == PROJECTS;
}

// Whether the tab shown is the project's, or one below it.
bool shownAt(NavigationService& navigation, const std::vector<std::string>& row) {
    // The length test must come first: std::equal reads row.size() segments of the shown path.
    // Whole segments are compared, so {"projects", "a"} matches {"projects", "a", "x"} but neither
    // {"projects"} nor {"projects", "ab"}.
    const std::vector<std::string>& shown = navigation.getCurrentPath();
    return shown.size() >= row.size() && std::equal(row.begin(), row.end(), shown.begin());
}

// A project folder as read for opening, and the folder of the open project of its name it was compared with.
struct Opening {
    project_folder_jobs::Reading reading;
    // Kept with the reading because the open project may have changed by the time the disk
    // answers; admitProject is given the very folder the reading was compared with.
    std::string openFrom;
};

} // namespace

// The references are kept, so what they name must outlive the controller. Only units may be null;
// the rename tests it before use.
ProjectLoadController::ProjectLoadController(NavigationService& navigation, ProjectService& projectService,
                                             ProjectOperations& operations,
                                             ApplicationConfigController& appConfigController,
                                             AssetManager& assetManager, ExplorerPresenter& explorer,
                                             UIGraphicsAccesoryBuilder& uiBuilder, DeviceRegistry* units)
    : navigation(navigation), projectService(projectService), operations(operations),
      appConfigController(appConfigController), assetManager(assetManager), explorer(explorer), uiBuilder(uiBuilder),
      units(units) {}

ProjectLoadController::~ProjectLoadController() = default;

// Callers test that the config is present before they change its project list and come here.
void ProjectLoadController::saveConfig() {
    saveSettingsOrTell(appConfigController, uiBuilder);
}

void ProjectLoadController::loadProjectFromUrl(const std::string& url) {
    open(url, false);
}

void ProjectLoadController::reopenListedProject(const std::string& url) {
    open(url, true);
}

// Both ways of opening share this. The operation is keyed by the folder's last component, while
// the settings entry is looked up by url exactly as it was passed in, because the list may hold it
// in other words than the absolute folder.
void ProjectLoadController::open(const std::string& url, bool listed) {
    ostrel::log << ostrel::DEBUG << "loading project from url: " << url << std::endl;
    // Absolute and without "." or ".." pieces or a trailing separator: its last component is the project's name and
    // its parent the root.
    const std::optional<std::string> folder = ostrel::path_text::absoluteFolder(url);
    // Nothing at the url says nothing: that is how a configured project whose folder has gone is dropped.
    const auto dropListed = [this, url, listed] {
        // Does nothing for a project the user asked for, and saves only if an entry was really
        // taken out.
        if (listed && appConfigController.config) {
            auto& projects = appConfigController.config->projects;
            if (const auto entry = std::find(projects.begin(), projects.end(), url); entry != projects.end()) {
                projects.erase(entry);
                saveConfig();
            }
        }
    };
    // Without an absolute folder there is no name to queue under, so the matter ends here, at
    // once.
    if (!folder) {
        dropListed();
        return;
    }
    const std::string name = ostrel::path_text::getLastComponent(*folder);
    const ProjectOperations::Note note{
        {PROJECTS, name}, *folder, "the project " + quotedName(name) + " opens once it answers."};
    operations.run<Opening>(
        name,
        [this, alive = lifetime.watch(), name, folder = *folder,
         note]() -> std::optional<ProjectOperations::Step<Opening>> {
            if (alive.expired()) {
                return std::nullopt;
            }
            // openFolderOf is evaluated while the step is built, on the window's thread, and after
            // earlier operations on this name have ended. The disk part holds only copies and
            // never reaches the controller or the service.
            return ProjectOperations::Step<Opening>{
                [folder, openFrom = projectService.openFolderOf(name)] {
                    return Opening{project_folder_jobs::read(folder, openFrom), openFrom};
                },
                note};
        },
        [this, alive = lifetime.watch(), name, url, listed, dropListed](Opening opened, Ending ending) {
            // This test also covers dropListed, which holds the same bare pointer to the
            // controller.
            if (alive.expired()) {
                return;
            }
            std::string refusal;
            std::string readOnly;
            if (!projectService.admitProject(std::move(opened.reading), opened.openFrom, &refusal, &readOnly)) {
                // An empty refusal means there is nothing to tell; a listed entry is dropped in
                // either case.
                if (!refusal.empty()) {
                    uiBuilder.showMessage(MessageKind::Error, "Cannot open the project", refusal);
                }
                dropListed();
                return;
            }
            if (!readOnly.empty()) {
                uiBuilder.showMessage(MessageKind::Warning, "Project opened read-only", readOnly);
            }
            const ProjectDTO dto = projectService.getProject(name);
            explorer.addProject(dto);
            // The user may have left the waiting note for another page while the disk was slow;
            // the project is then added without pulling them back to it.
            if (!listed && !ending.elsewhere) {
                navigation.navigateToPath({PROJECTS, name});
            }
            if (!appConfigController.config) {
                return;
            }
            auto& projects = appConfigController.config->projects;
            // For a listed project the entry is searched again now, as the list may have changed
            // since the operation was asked. If it is gone, the folder is appended, just as for a
            // project newly opened.
            const auto entry = listed ? std::find(projects.begin(), projects.end(), url) : projects.end();
            if (entry != projects.end()) {
                *entry = dto.path.getUrl(); // in the folder's own words
            } else {
                projects.push_back(dto.path.getUrl());
            }
            saveConfig();
        });
}

void ProjectLoadController::loadProjectWithDialog() {
    // The pointer owns the dialog and frees it on return. No dialog or an empty path means nothing
    // was chosen, and nothing is said.
    std::unique_ptr<FileDialog> dialog(uiBuilder.createDirDialog("Choose the project location", ""));
    if (dialog && !dialog->path.empty()) {
        loadProjectFromUrl(dialog->path);
    }
}

void ProjectLoadController::createNewProjectWithDialog() {
    const ProjectCreateWindowResult result = uiBuilder.createNewProjectWindow();
    if (result.cancelled()) {
        return;
    }
    const std::string project = quotedName(result.name);
    // The name becomes one folder inside the chosen place: a name that would reach another place ("..", "a/b") is
    // refused before anything is made.
    if (!isValidPathSegmentName(result.name)) {
        refuse(CREATE_TITLE, "Cannot create the project " + project + ": " + std::string(PATH_SEGMENT_NAME_RULE) + ".");
        return;
    }
    if (result.parentFolder.empty()) {
        refuse(CREATE_TITLE, "Cannot create the project " + project + ": no folder was chosen to make it in.");
        return;
    }
    // Joined only after both parts have passed their checks; the same text is later handed to
    // loadProjectFromUrl.
    const std::string path = ostrel::path_text::joinPaths({result.parentFolder, result.name});
    const ProjectOperations::Note note{
        {PROJECTS, result.name}, path, "the project " + project + " is made once it answers."};
    operations.run<project_folder_jobs::Making>(
        result.name,
        [this, alive = lifetime.watch(), result, path,
         note]() -> std::optional<ProjectOperations::Step<project_folder_jobs::Making>> {
            if (alive.expired()) {
                return std::nullopt;
            }
            // Asked when the turn comes, so a project of this name opened by an earlier operation
            // counts. The disk part gets the answer as a plain bool and need not ask the service
            // from another thread.
            const std::vector<std::string> open = projectService.getProjectNames();
            const bool nameOpen = std::find(open.begin(), open.end(), result.name) != open.end();
            return ProjectOperations::Step<project_folder_jobs::Making>{
                [path, name = result.name, parent = result.parentFolder, nameOpen] {
                    return project_folder_jobs::make(path, name, parent, nameOpen);
                },
                note};
        },
        [this, alive = lifetime.watch(), path](project_folder_jobs::Making made, Ending) {
            if (alive.expired()) {
                return;
            }
            // Three outcomes: a refusal is told, something already there ends the matter without a
            // word, and otherwise the new folder is opened as an operation of its own, which also
            // lists it and shows its tab.
            if (made.refusal.refused()) {
                refuse(CREATE_TITLE, made.refusal.text);
            } else if (!made.somethingThere) {
                loadProjectFromUrl(path);
            }
        });
}

// Only reports; the caller must still return by itself.
void ProjectLoadController::refuse(const std::string& title, const std::string& text) {
    ostrel::log << ostrel::ERROR << text << std::endl;
    uiBuilder.showMessage(MessageKind::Error, title, text);
}

// Path and name are taken by value and moved into the timer's callback, since the caller's strings
// may be gone when it runs.
void ProjectLoadController::renameProject(std::vector<std::string> path, std::string name) {
    assetManager.executeAfter(1, lifetime,
                              [this, path = std::move(path), name = std::move(name)] { doRenameProject(path, name); });
}

void ProjectLoadController::removeProject(std::vector<std::string> path) {
    assetManager.executeAfter(1, lifetime, [this, path = std::move(path)] { doRemoveProject(path); });
}

void ProjectLoadController::doRenameProject(const std::vector<std::string>& path, const std::string& name) {
    if (!isProjectPath(path)) {
        return;
    }
    // A reference into path, but the lambdas below capture it by value and so hold strings of
    // their own.
    const std::string& oldName = path[1];
    if (name == oldName) {
        return; // the name was confirmed unchanged: nothing to do, nothing to tell
    }
    // Serves the note's text only. The end step asks for the folder again, as operations queued
    // earlier may still change it.
    const std::string folder = projectService.openFolderOf(oldName);
    const ProjectOperations::Note note{
        path, folder, "the project " + quotedName(oldName) + " is renamed " + quotedName(name) + " once it answers."};
    operations.run<project_folder_jobs::Moving>(
        oldName,
        [this, alive = lifetime.watch(), oldName, name,
         note]() -> std::optional<ProjectOperations::Step<project_folder_jobs::Moving>> {
            if (alive.expired()) {
                return std::nullopt;
            }
            Refusal refused;
            // Planned in turn, against the names open at that moment. A refusal is shown here and
            // ends the operation before the disk is touched.
            const std::optional<ProjectService::ProjectRenaming> plan =
                projectService.projectRenaming(oldName, name, refused);
            if (!plan) {
                std::string text;
                refused.tell(&text);
                uiBuilder.showMessage(MessageKind::Error, RENAME_TITLE, text);
                return std::nullopt;
            }
            return ProjectOperations::Step<project_folder_jobs::Moving>{[plan = *plan, oldName, name] {
                                                                            return project_folder_jobs::move(
                                                                                plan.root, oldName, name, plan.kinds);
                                                                        },
                                                                        note};
        },
        [this, alive = lifetime.watch(), path, oldName, name](project_folder_jobs::Moving moved, Ending ending) {
            if (alive.expired()) {
                return;
            }
            if (moved.refusal.refused()) {
                std::string text;
                moved.refusal.tell(&text);
                uiBuilder.showMessage(MessageKind::Error, RENAME_TITLE, text);
                return;
            }
            // Must be read before the registration below, which moves the project to its new name;
            // unlist needs the old folder's text.
            const std::string before = projectService.openFolderOf(oldName);
            if (!projectService.registerProjectRename(oldName, name, moved.looks)) {
                return;
            }
            if (units != nullptr) {
                units->renameLoadedProject(oldName, name);
            }
            explorer.renameNode(path, name);
            // Asked before the old tabs are removed and the page changes, so it tells what the
            // user was looking at.
            const bool onRow = shownAt(navigation, path);
            navigation.getTabCache().removeByPrefix(path);
            // A user who went elsewhere stays there, unless the page shown belongs to the old
            // name, whose tabs have just been removed.
            if (!ending.elsewhere || onRow) {
                navigation.navigateToPath({PROJECTS, name});
            }
            if (appConfigController.config) {
                // The old folder is gone, so it is recognised by its text; the new one is listed as the rename made it.
                unlist(before);
                // The renamed project goes to the end of the list: renaming a to d turns a, b, c
                // into b, c, d.
                appConfigController.config->projects.push_back(projectService.openFolderOf(name));
                saveConfig();
            }
        });
}

// All the work is done in the begin step, which returns nullopt on every way out. The bool is
// therefore only a placeholder, and the empty end step is not run.
void ProjectLoadController::doRemoveProject(const std::vector<std::string>& path) {
    if (!isProjectPath(path)) {
        return;
    }
    // Nothing of it is looked at on disk; it waits only for the operations asked before on the project.
    operations.run<bool>(
        path[1],
        [this, alive = lifetime.watch(), path]() -> std::optional<ProjectOperations::Step<bool>> {
            if (alive.expired()) {
                return std::nullopt;
            }
            const std::string& name = path[1];
            ostrel::log << ostrel::DEBUG << "removing project: " << name << std::endl;
            // Read before the project is closed, while the service can still tell its folder; if
            // it has none, the settings are left as they are.
            const std::string folder = projectService.openFolderOf(name);
            explorer.removeNode(path);
            // A project the service does not know is only logged: its row, tabs and settings entry
            // are cleared all the same.
            if (!projectService.closeProject(name)) {
                ostrel::log << ostrel::DEBUG << "Project not found in workspace: " << name << std::endl;
            }
            navigation.getTabCache().removeByPrefix(path);
            navigation.navigateToWelcome();
            if (appConfigController.config && !folder.empty()) {
                unlist(folder);
                saveConfig();
            }
            return std::nullopt;
        },
        [](bool, Ending) {});
}

// The config must be present. Entries are made absolute before comparing, so "/work/demo/" is
// dropped for "/work/demo"; the folder itself is compared as given and must already be in that
// form. An entry that cannot be made absolute is compared as it stands.
void ProjectLoadController::unlist(const std::string& folder) {
    std::erase_if(appConfigController.config->projects, [&folder](const std::string& entry) {
        return ostrel::path_text::absoluteFolder(entry).value_or(entry) == folder;
    });
}
