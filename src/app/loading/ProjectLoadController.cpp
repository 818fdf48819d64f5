#include "app/loading/ProjectLoadController.h"

#include <algorithm>
#include <optional>

#include "app/NavigationService.h"
#include "app/SettingsSaving.h"
#include "core/Logger.h"
#include "core/PathSegmentName.h"
#include "core/ResourceCache.h"
#include "core/files/DiskEntries.h"
#include "core/files/PathText.h"
#include "device/DeviceRegistry.h"
#include "project/ApplicationConfigController.h"
#include "project/ProjectService.h"
#include "project/RefusalText.h"
#include "ui/AssetManager.h"
#include "ui/ExplorerPresenter.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

namespace {

const char* const PROJECTS = "projects";
const char* const CREATE_TITLE = "Cannot create the project";

// The name the project service registers a folder under: its last element, after the path is made absolute and
// normal (a trailing separator does not count).
std::string projectNameOf(const std::string& url) {
    const std::optional<std::string> folder = ostrel::path_text::absoluteFolder(url);
    return folder ? ostrel::path_text::getLastComponent(*folder) : std::string();
}

bool isProjectPath(const std::vector<std::string>& path) {
    return path.size() == 2 && path[0] == PROJECTS;
}

} // namespace

ProjectLoadController::ProjectLoadController(NavigationService& navigation, ResourceService& resourceService,
                                             ProjectService& projectService,
                                             ApplicationConfigController& appConfigController,
                                             AssetManager& assetManager, ExplorerPresenter& explorer,
                                             UIGraphicsAccesoryBuilder& uiBuilder, DeviceRegistry* units)
    : navigation(navigation), resourceService(resourceService), projectService(projectService),
      appConfigController(appConfigController), assetManager(assetManager), explorer(explorer), uiBuilder(uiBuilder),
      units(units) {}

ProjectLoadController::~ProjectLoadController() = default;

void ProjectLoadController::saveConfig() {
    saveSettingsOrTell(appConfigController, uiBuilder);
}

void ProjectLoadController::loadProjectFromUrl(const std::string& url) {
    ostrel::log << ostrel::DEBUG << "loading project from url: " << url << std::endl;
    std::string refusal;
    std::string readOnly;
    if (!projectService.loadProject(url, &refusal, &readOnly)) {
        // Nothing at the url says nothing: that is how a configured project whose folder has gone is dropped.
        if (!refusal.empty()) {
            uiBuilder.showMessage(MessageKind::Error, "Cannot open the project", refusal);
        }
        return;
    }
    if (!readOnly.empty()) {
        uiBuilder.showMessage(MessageKind::Warning, "Project opened read-only", readOnly);
    }
    const std::string name = projectNameOf(url);
    const ProjectDTO dto = projectService.getProject(name);
    explorer.addProject(dto);
    navigation.navigateToPath({PROJECTS, name});
    if (appConfigController.config) {
        appConfigController.config->projects.push_back(dto.path.getUrl());
        saveConfig();
    }
}

void ProjectLoadController::loadProjectWithDialog() {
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
    const std::string path = ostrel::path_text::joinPaths({result.parentFolder, result.name});
    const auto cannotCreate = [&](const EntryResult& answer) {
        refuse(CREATE_TITLE, "Cannot create the project folder " + path + ": " + answer.message());
    };
    bool exists = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(path, exists); !looked.ok()) {
        cannotCreate(looked);
        return;
    }
    if (exists) {
        return;
    }
    // An open project of that name would refuse to open beside it: the new folder would be left behind unused.
    const std::vector<std::string> open = projectService.getProjectNames();
    if (std::find(open.begin(), open.end(), result.name) != open.end()) {
        refuse(CREATE_TITLE, "Cannot create the project " + project + " in " + result.parentFolder +
                                 ": a project of that name is open already. Remove it or choose another name.");
        return;
    }
    if (const EntryResult made = ostrel::disk_entries::createDirectory(path); made.failed()) {
        cannotCreate(made);
        return;
    }
    loadProjectFromUrl(path);
}

void ProjectLoadController::refuse(const std::string& title, const std::string& text) {
    ostrel::log << ostrel::ERROR << text << std::endl;
    uiBuilder.showMessage(MessageKind::Error, title, text);
}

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
    const std::string& oldName = path[1];
    if (name == oldName) {
        return; // the name was confirmed unchanged: nothing to do, nothing to tell
    }
    const ProjectDTO before = projectService.getProject(oldName);
    std::string refusal;
    if (!projectService.renameProject(oldName, name, &refusal)) {
        uiBuilder.showMessage(MessageKind::Error, "Cannot rename the project", refusal);
        return;
    }
    if (units != nullptr) {
        units->renameLoadedProject(oldName, name);
    }
    explorer.renameNode(path, name);
    navigation.getTabCache().removeByPrefix(path);
    navigation.navigateToPath({PROJECTS, name});
    if (appConfigController.config) {
        // The old folder is gone, so it is recognised by its text; the new one is listed as the rename made it.
        appConfigController.config->removeProject(before.path.getUrl());
        appConfigController.config->projects.push_back(projectService.getProject(name).path.getUrl());
        saveConfig();
    }
}

void ProjectLoadController::doRemoveProject(const std::vector<std::string>& path) {
    if (!isProjectPath(path)) {
        return;
    }
    const std::string& name = path[1];
    ostrel::log << ostrel::DEBUG << "removing project: " << name << std::endl;
    const ProjectDTO dto = projectService.getProject(name);
    explorer.removeNode(path);
    if (!projectService.closeProject(name)) {
        ostrel::log << ostrel::DEBUG << "Project not found in workspace: " << name << std::endl;
    }
    navigation.getTabCache().removeByPrefix(path);
    navigation.navigateToWelcome();
    if (appConfigController.config && !dto.path.getUrl().empty()) {
        appConfigController.config->removeProject(dto.path.getUrl());
        saveConfig();
    }
}
