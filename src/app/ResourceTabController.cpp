/*
 * Passes the requests of resource tabs on to the project service, which saves and looks things up,
 * and to the navigation, which shows tabs.
 */
#include "app/ResourceTabController.h"

#include "app/NavigationService.h"
#include "model/resources/Resource.h"
#include "model/resources/ResourceDTO.h"
#include "project/ProjectService.h"

ResourceTabController::ResourceTabController(ProjectService& projectService, NavigationService& navigation)
    : projectService(projectService), navigation(navigation) {}

void ResourceTabController::setTab(ResourceTab* newTab) {
    tab = newTab;
}

void ResourceTabController::saveResource(std::vector<std::string> /*path*/, std::shared_ptr<Resource> resource) {
    if (!resource) {
        return;
    }
    // Copied before the resource is moved away below: arguments are evaluated in no fixed order,
    // so a path read there could come from an emptied pointer.
    const std::vector<std::string> ownPath = resource->path.segments;
    projectService.saveResource(ownPath, ResourceDTO(std::move(resource)));
}

ProjectSpec ResourceTabController::getProjectSpec(std::vector<std::string> path) {
    return projectService.getProjectSpec(path);
}

void ResourceTabController::browseToResource(std::vector<std::string> path) {
    if (projectService.resourceExists(path)) {
        navigation.navigateToPath(path);
    }
}
