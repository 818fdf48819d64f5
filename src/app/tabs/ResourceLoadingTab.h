#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/tabs/ResourceTab.h"

class LoadProgress;

// Stands in the tab area and the tab cache for a resource whose file is read in the background, until navigation puts
// the resource's own tab in its place. It owns the load: when the tab goes (the last holder lets it go, as when its
// tab is closed), the load is cancelled and its result dropped. What it shows is its page, which reads the fraction
// done from the load's progress.
class ResourceLoadingTab : public ResourceTab {
public:
    // `page` must not be null.
    ResourceLoadingTab(std::vector<std::string> path, std::shared_ptr<LoadProgress> progress,
                       std::unique_ptr<ResourceTab> page);
    ~ResourceLoadingTab() override;

    ResourceLoadingTab(const ResourceLoadingTab&) = delete;
    ResourceLoadingTab& operator=(const ResourceLoadingTab&) = delete;

    void* getShowable() override { return page->getShowable(); }
    void unload() override { page->unload(); }
    void loaded() override { page->loaded(); }

    // The resource being read.
    const std::vector<std::string>& getPath() const { return path; }
    // The fraction of the load done, from 0 to 1, never decreasing.
    double getProgress() const;
    bool isFinished() const;

private:
    std::vector<std::string> path;
    std::shared_ptr<LoadProgress> progress;
    std::unique_ptr<ResourceTab> page;
};
