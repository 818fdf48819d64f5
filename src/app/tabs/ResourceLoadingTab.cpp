/*
 * Passes questions about a background load, and its cancelling, on to one shared progress object.
 */
#include "app/tabs/ResourceLoadingTab.h"

#include <utility>

#include "core/LoadProgress.h"

// `progress` must not be null either: the destructor and both queries use it unchecked.
ResourceLoadingTab::ResourceLoadingTab(std::vector<std::string> path, std::shared_ptr<LoadProgress> progress,
                                       std::unique_ptr<ResourceTab> page)
    : path(std::move(path)), progress(std::move(progress)), page(std::move(page)) {}

ResourceLoadingTab::~ResourceLoadingTab() {
    // Also reached when the load has already finished.
    progress->cancel();
}

double ResourceLoadingTab::getProgress() const {
    return progress->fraction();
}

bool ResourceLoadingTab::isFinished() const {
    return progress->isFinished();
}
