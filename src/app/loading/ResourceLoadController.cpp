#include "app/loading/ResourceLoadController.h"

#include <optional>

#include "app/NavigationService.h"
#include "core/Logger.h"
#include "core/PathSegmentName.h"
#include "core/files/DiskEntries.h"
#include "model/resources/Project.h"
#include "project/ProjectService.h"
#include "project/RefusalText.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"
#include "ui/AssetManager.h"
#include "ui/ExplorerPresenter.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

namespace {

bool isResourcePath(const std::vector<std::string>& path) {
    return path.size() == 4 && path[0] == "projects";
}

std::vector<std::string> withName(std::vector<std::string> path, const std::string& name) {
    path.back() = name;
    return path;
}

const char* const CREATE_TITLE = "Cannot create";
const char* const DUPLICATE_TITLE = "Cannot duplicate";
const char* const RENAME_TITLE = "Cannot rename";
const char* const REMOVE_TITLE = "Cannot remove";

} // namespace

ResourceLoadController::ResourceLoadController(AssetManager& assetManager, NavigationService& navigation,
                                               ResourceService& resourceService, ExplorerPresenter& explorer,
                                               ProjectService& projectService, Workspace& workspace,
                                               UIGraphicsAccesoryBuilder& uiBuilder)
    : assetManager(assetManager), navigation(navigation), resourceService(resourceService), explorer(explorer),
      projectService(projectService), workspace(workspace), uiBuilder(uiBuilder) {}

ResourceLoadController::~ResourceLoadController() = default;

std::string ResourceLoadController::getValidName(std::vector<std::string> folder, std::string base) {
    ostrel::log << ostrel::DEBUG << "Getting new name for: " << base << std::endl;
    std::string name = base;
    folder.push_back(name);
    // Whatever holds a name on disk, a link to nowhere included, is left alone: a new file is never made over it.
    for (unsigned long i = 1; projectService.nameTaken(folder); ++i) {
        name = base + std::to_string(i);
        folder.back() = name;
    }
    ostrel::log << ostrel::DEBUG << "Got: " << name << std::endl;
    return name;
}

std::vector<std::string> ResourceLoadController::createAndNameResource(std::vector<std::string> folder,
                                                                       std::string base) {
    std::vector<std::string> path = folder;
    path.push_back(getValidName(folder, base));
    std::string refusal;
    if (!projectService.createResource(path, &refusal)) {
        // Nothing was registered: a row or tab would show a resource that does not exist.
        uiBuilder.showMessage(MessageKind::Error, CREATE_TITLE, refusal);
        return {};
    }
    explorer.addResource(path);
    navigation.navigateToPath(path);
    return path;
}

void ResourceLoadController::duplicateResource(std::vector<std::string> path) {
    if (!isResourcePath(path)) {
        return;
    }
    std::vector<std::string> folder(path.begin(), path.end() - 1);
    const std::vector<std::string> copy = withName(path, getValidName(folder, path.back()));

    const std::string original = quotedName(path.back());
    const std::optional<ResourcePath> registered = registeredPath(path);
    if (!registered) {
        // Nothing to copy from: the copy starts as the kind's empty document.
        std::string refusal;
        if (!projectService.createResource(copy, &refusal)) {
            uiBuilder.showMessage(MessageKind::Error, DUPLICATE_TITLE, refusal);
            return;
        }
    } else {
        // The copy is made before it is registered, so that a failed copy leaves no registered resource without
        // its file (and a log, which has no empty document, can be duplicated too).
        ResourcePath copyPath = *registered;
        copyPath.segments = copy;
        const std::string source = registered->getUrl();
        const std::string target = copyPath.getUrl();
        bool taken = false;
        if (const EntryResult looked = ostrel::disk_entries::pathExists(target, taken); !looked.ok()) {
            refuse(DUPLICATE_TITLE, "Cannot duplicate " + original + ": " + looked.message());
            return;
        }
        if (taken) {
            refuse(DUPLICATE_TITLE,
                   "Cannot duplicate " + original + ": " + target + " is already there, and it is left as it is.");
            return;
        }
        // Made new: a link planted at the copy's name is refused, not written through.
        std::string failure;
        if (!resourceService.duplicate(source, target, &failure)) {
            refuse(DUPLICATE_TITLE, "Cannot duplicate " + original + ": " + source + " could not be copied to " +
                                        target + ": " + failure + ".");
            return;
        }
        if (!projectService.openResource(copy)) {
            refuse(DUPLICATE_TITLE,
                   "Cannot duplicate " + original + ": the copy " + target + " was written but could not be opened.");
            return;
        }
    }
    explorer.addResource(copy);
}

void ResourceLoadController::renameResource(std::vector<std::string> path, std::string name) {
    assetManager.executeAfter(1, lifetime,
                              [this, path = std::move(path), name = std::move(name)]() { renameNow(path, name); });
}

void ResourceLoadController::removeResource(std::vector<std::string> path) {
    assetManager.executeAfter(1, lifetime, [this, path = std::move(path)]() { removeNow(path); });
}

void ResourceLoadController::renameNow(const std::vector<std::string>& path, const std::string& name) {
    if (!isResourcePath(path) || name == path.back()) {
        return;
    }
    // The name becomes a file name and a tree segment: one that names another place is refused outright, also for
    // a row that the registry does not know.
    if (!isValidPathSegmentName(name)) {
        refuse(RENAME_TITLE, "Cannot rename " + quotedName(path.back()) + " to " + quotedName(name) + ": " +
                                 std::string(PATH_SEGMENT_NAME_RULE) + ".");
        return;
    }
    std::string refusal;
    if (projectService.resourceExists(path) && !projectService.renameResource(path, name, &refusal)) {
        uiBuilder.showMessage(MessageKind::Error, RENAME_TITLE, refusal);
        return;
    }
    explorer.renameNode(path, name);
    navigation.getTabCache().removeByPrefix(path);
    navigation.navigateToPath(withName(path, name));
}

void ResourceLoadController::removeNow(const std::vector<std::string>& path) {
    if (!isResourcePath(path)) {
        return;
    }
    if (const std::optional<ResourcePath> registered = registeredPath(path)) {
        const std::string file = registered->getUrl();
        // A file already gone leaves only the row to remove.
        if (const EntryResult removed = ostrel::disk_entries::deleteRecursively(file); removed.failed()) {
            // The file is still there and would come back at the next start: the row, the registry and the tabs stay.
            refuse(REMOVE_TITLE, "Cannot remove " + quotedName(path.back()) + ": " + file +
                                     " could not be deleted: " + removed.reason() + ". It stays in the project.");
            return;
        }
        {
            auto lock = projectService.lockRegistry();
            auto project = workspace.projects.find(path[1]);
            if (project != workspace.projects.end()) {
                auto kind = project->second->resources.find(path[2]);
                if (kind != project->second->resources.end()) {
                    kind->second.erase(path[3]);
                }
            }
        }
        projectService.invalidateProjectSpecCache(path[1]);
    }
    explorer.removeNode(path);
    navigation.getTabCache().removeByPrefix(path);
    navigation.navigateToPath(std::vector<std::string>(path.begin(), path.end() - 1));
}

void ResourceLoadController::refuse(const std::string& title, const std::string& text) {
    ostrel::log << ostrel::ERROR << text << std::endl;
    uiBuilder.showMessage(MessageKind::Error, title, text);
}

std::optional<ResourcePath> ResourceLoadController::registeredPath(const std::vector<std::string>& path) const {
    auto lock = projectService.lockRegistry();
    if (!isResourcePath(path)) {
        return std::nullopt;
    }
    auto project = workspace.projects.find(path[1]);
    if (project == workspace.projects.end()) {
        return std::nullopt;
    }
    auto kind = project->second->resources.find(path[2]);
    if (kind == project->second->resources.end()) {
        return std::nullopt;
    }
    auto resource = kind->second.find(path[3]);
    if (resource == kind->second.end() || !resource->second) {
        return std::nullopt;
    }
    return resource->second->path;
}
