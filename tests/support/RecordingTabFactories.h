/*
 * Fake tabs and a factory that makes them, for tests of code that opens, shows and closes tabs.
 * The factory hands each new tab to the caller as a unique_ptr and keeps a plain pointer to it,
 * through which a test can inspect the tab while it lives. Every fake builds on CountingTab, which
 * counts showing and hiding in the tab itself. Destruction is counted in a shared counter outside
 * the tab, so the number can still be read once the tab is gone.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/LoadProgress.h"
#include "device/DeviceDTO.h"
#include "model/resources/ProjectDTO.h"
#include "model/resources/ResourceDTO.h"
#include "ui/device/DeviceTabStatusDTO.h"
#include "ui/tabs/ProjectTabStatusDTO.h"
#include "ui/tabs/TabFactories.h"

namespace ostrel_test {

// Counts how often a tab was shown and hidden and how often it was destroyed; the showable is the tab itself.
template <typename Base> class CountingTab : public Base {
public:
    // A null counter, the default, means that the tab's destruction is not counted; the welcome,
    // project and device fakes below use it that way.
    explicit CountingTab(std::shared_ptr<std::size_t> destroyed = nullptr) : destroyed(std::move(destroyed)) {}
    ~CountingTab() override {
        if (destroyed) {
            ++*destroyed;
        }
    }
    void* getShowable() override { return this; }
    void unload() override { ++unloadCount; }
    void loaded() override { ++loadedCount; }

    std::size_t loadedCount = 0;
    std::size_t unloadCount = 0;
    std::shared_ptr<std::size_t> destroyed;
};

class FakeWelcomeTab : public CountingTab<WelcomeTab> {};

// Keeps its own copy of the project it was made for and every status it receives, oldest first, so
// a test can check the sequence as well as the latest one.
class FakeProjectTab : public CountingTab<ProjectTab> {
public:
    explicit FakeProjectTab(ProjectDTO project) : project(std::move(project)) {}
    void setStatus(ProjectTabStatusDTO status) override { statuses.push_back(std::move(status)); }
    // A fixed answer, whatever the project holds.
    std::string getBuildConfiguration() override { return "Default"; }

    ProjectDTO project;
    std::vector<ProjectTabStatusDTO> statuses;
};

// Works as FakeProjectTab does, for a device.
class FakeDeviceTab : public CountingTab<DeviceTab> {
public:
    explicit FakeDeviceTab(DeviceDTO device) : device(std::move(device)) {}
    void setStatus(DeviceTabStatusDTO status) override { statuses.push_back(std::move(status)); }

    DeviceDTO device;
    std::vector<DeviceTabStatusDTO> statuses;
};

class FakeResourceTab : public CountingTab<ResourceTab> {
public:
    // Takes over the resource, which then lives as long as the tab. The counter goes on to the
    // base, whose destructor raises it.
    FakeResourceTab(std::unique_ptr<ResourceDTO> resource, std::string kind, std::shared_ptr<std::size_t> destroyed)
        : CountingTab<ResourceTab>(std::move(destroyed)), resource(std::move(resource)), kind(std::move(kind)) {}

    std::unique_ptr<ResourceDTO> resource;
    std::string kind;
};

// The page of a resource being read in the background; keeps what it was given to show.
class FakeLoadingPage : public CountingTab<ResourceTab> {
public:
    // The progress is shared with whoever reports it, so the page sees later changes, and it is
    // const here: the page can only read it.
    FakeLoadingPage(std::vector<std::string> path, std::shared_ptr<const LoadProgress> progress,
                    std::shared_ptr<std::size_t> destroyed)
        : CountingTab<ResourceTab>(std::move(destroyed)), path(std::move(path)), progress(std::move(progress)) {}

    std::vector<std::string> path;
    std::shared_ptr<const LoadProgress> progress;
};

// The four tab makers in one, remembering every tab they made (the tabs themselves are owned by the caller).
class RecordingTabFactories : public WelcomeTabFactory,
                              public ProjectTabFactory,
                              public DeviceTabFactory,
                              public ResourceTabFactory {
public:
    // Hands out the same tab on each call, and the factory keeps a share of it, so it outlives a
    // caller that lets go.
    std::shared_ptr<WelcomeTab> getWelcomeTab() override { return welcome; }

    std::unique_ptr<ProjectTab> createProjectTab(const ProjectDTO& project) override {
        auto tab = std::make_unique<FakeProjectTab>(project);
        // The plain pointer is taken before the return gives ownership away. Nothing removes it
        // later, so the list still counts tabs that were destroyed.
        projectTabs.push_back(tab.get());
        return tab;
    }

    std::unique_ptr<DeviceTab> createDeviceTab(const DeviceDTO& device) override {
        auto tab = std::make_unique<FakeDeviceTab>(device);
        deviceTabs.push_back(tab.get());
        return tab;
    }

    std::unique_ptr<ResourceTab> createResourceTab(std::unique_ptr<ResourceDTO> resource, std::string kind) override {
        // All resource tabs of this factory share one counter: after three are made and two
        // destroyed, resourceTabs has three entries and the counter reads 2.
        auto tab = std::make_unique<FakeResourceTab>(std::move(resource), std::move(kind), resourceTabsDestroyed);
        resourceTabs.push_back(tab.get());
        return tab;
    }

    std::unique_ptr<ResourceTab> createLoadingTab(const std::vector<std::string>& path,
                                                  std::shared_ptr<const LoadProgress> progress) override {
        // A refused page leaves no trace: loadingPages gets no entry, and the caller must cope
        // with null.
        if (!makeLoadingPages) {
            return nullptr;
        }
        auto page = std::make_unique<FakeLoadingPage>(path, std::move(progress), loadingPagesDestroyed);
        loadingPages.push_back(page.get());
        return page;
    }

    // Counts project, device and resource tabs made so far, including destroyed ones. Loading
    // pages and the welcome tab are left out, so a resource shown first by a loading page and then
    // by its own tab adds one.
    std::size_t made() const { return projectTabs.size() + deviceTabs.size() + resourceTabs.size(); }

    std::shared_ptr<FakeWelcomeTab> welcome = std::make_shared<FakeWelcomeTab>();
    // Pointers to every tab made, in order; a pointer dangles once its tab is destroyed.
    std::vector<FakeProjectTab*> projectTabs;
    std::vector<FakeDeviceTab*> deviceTabs;
    std::vector<FakeResourceTab*> resourceTabs;
    std::shared_ptr<std::size_t> resourceTabsDestroyed = std::make_shared<std::size_t>(0);
    // Whether createLoadingTab makes a page; without one, every resource is read at once.
    bool makeLoadingPages = true;
    std::vector<FakeLoadingPage*> loadingPages;
    // Kept apart from resourceTabsDestroyed, so a test can tell a closed loading page from a
    // closed resource tab although both are ResourceTab objects.
    std::shared_ptr<std::size_t> loadingPagesDestroyed = std::make_shared<std::size_t>(0);
};

} // namespace ostrel_test
