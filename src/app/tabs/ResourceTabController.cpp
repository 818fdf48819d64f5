#include "app/tabs/ResourceTabController.h"

#include "app/NavigationService.h"
#include "model/resources/Resource.h"
#include "model/resources/ResourceDTO.h"
#include "project/ProjectService.h"
#include "project/RefusalText.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

namespace {

const char* const SAVE_TITLE = "Cannot save";
const char* const UNDONE = "The change was undone: the tab shows what the file holds.";

} // namespace

ResourceTabController::ResourceTabController(ProjectService& projectService, NavigationService& navigation,
                                             UIGraphicsAccesoryBuilder& uiBuilder)
    : projectService(projectService), navigation(navigation), uiBuilder(uiBuilder) {}

void ResourceTabController::setTab(ResourceTab* newTab) {
    tab = newTab;
}

bool ResourceTabController::saveResource(std::vector<std::string> path, std::shared_ptr<Resource> resource) {
    if (!resource) {
        uiBuilder.showMessage(MessageKind::Error, SAVE_TITLE,
                              "Cannot save " + quotedName(path.empty() ? std::string() : path.back()) +
                                  ": the tab holds no document to write.");
        return false;
    }
    const std::vector<std::string> ownPath = resource->path.segments;
    std::string refusal;
    if (!projectService.saveResource(ownPath, ResourceDTO(std::move(resource)), &refusal)) {
        // Every tab takes a refused save back at once, so that it never shows what the file does not hold.
        uiBuilder.showMessage(MessageKind::Error, SAVE_TITLE, refusal + " " + UNDONE);
        return false;
    }
    return true;
}

std::shared_ptr<const ProjectSpec> ResourceTabController::getProjectSpec(std::vector<std::string> path) {
    return projectService.getProjectSpec(path);
}

void ResourceTabController::requestProjectSpec(std::vector<std::string> path, AssetManager& gui, SpecCompletion done) {
    std::unique_ptr<ProjectSpecReader>& reader = specReaders[path];
    if (!reader) {
        reader = std::make_unique<ProjectSpecReader>(gui, projectService, std::move(path));
    }
    reader->request(std::move(done));
}

void ResourceTabController::reopenResource(std::vector<std::string> path) {
    // The tab asking is let go once its own call has returned (the cache's releaser holds it until then).
    navigation.getTabCache().removeByPrefix(path);
    browseToResource(std::move(path));
}

void ResourceTabController::browseToResource(std::vector<std::string> path) {
    if (projectService.resourceExists(path)) {
        navigation.navigateToPath(path);
    }
}
