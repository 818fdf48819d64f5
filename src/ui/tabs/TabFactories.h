#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/device/DeviceTab.h"
#include "ui/tabs/ProjectTab.h"
#include "ui/tabs/ResourceTab.h"
#include "ui/tabs/WelcomeTab.h"

class LoadProgress;
class ResourceDTO;
struct DeviceDTO;
struct ProjectDTO;

// The makers of the four kinds of tab the navigation service shows. The composition root implements them; each made
// tab owns its controller.

class WelcomeTabFactory {
public:
    virtual ~WelcomeTabFactory() = default;
    // The one welcome tab of the run.
    virtual std::shared_ptr<WelcomeTab> getWelcomeTab() = 0;
};

class ProjectTabFactory {
public:
    virtual ~ProjectTabFactory() = default;
    virtual std::unique_ptr<ProjectTab> createProjectTab(const ProjectDTO& project) = 0;
};

class DeviceTabFactory {
public:
    virtual ~DeviceTabFactory() = default;
    virtual std::unique_ptr<DeviceTab> createDeviceTab(const DeviceDTO& device) = 0;
};

class ResourceTabFactory {
public:
    virtual ~ResourceTabFactory() = default;
    // `kind` is a resource kind, or "error" for a resource whose file could not be read (the handle then holds no
    // document).
    virtual std::unique_ptr<ResourceTab> createResourceTab(std::unique_ptr<ResourceDTO> resource, std::string kind) = 0;
    // The page shown while the file of the resource at `path` is read in the background. It shows how far the load
    // has got from `progress`, which the GUI thread may read at any time (when the page draws). Null when there is
    // no such page: the resource is then read at once.
    virtual std::unique_ptr<ResourceTab> createLoadingTab(const std::vector<std::string>& path,
                                                          std::shared_ptr<const LoadProgress> progress) = 0;
};
