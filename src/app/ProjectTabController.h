#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compile/DesignImplementer.h"
#include "core/LifetimeGuard.h"
#include "model/resources/ProjectDTO.h"
#include "ui/ProjectTabControllerBase.h"
#include "ui/ProjectTabStatusDTO.h"

class ApplicationConfigController;
class AssetManager;
class FileSystemInterface;
class ProjectService;
class ResourceService;
class UIGraphicsAccesoryBuilder;

// The logic of a project tab: the project's port use, whether its device image is newer than its circuits, and one
// build at a time on the build service, polled every second while it is queued, running or being cancelled. A build
// that would send source files from outside the project folder starts only once the user, shown those files, has
// agreed to send them.
class ProjectTabController : public ProjectTabControllerBase {
public:
    // Makes the build of a Build press from the project's spec, the build token and the build mode.
    using BuildFactory = std::function<std::unique_ptr<DesignImplementer>(
        std::shared_ptr<const ProjectSpec> spec, const std::string& token, const std::string& buildMode)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int pollPeriodMs = 1000;

    // Builds on the build service named by the environment (see buildServiceUrl).
    ProjectTabController(ProjectDTO project, ProjectService& projectService, ResourceService& resourceService,
                         ApplicationConfigController& appConfigController, FileSystemInterface& fileSystem,
                         AssetManager& assetManager, UIGraphicsAccesoryBuilder& uiBuilder);
    ProjectTabController(ProjectDTO project, ProjectService& projectService, ResourceService& resourceService,
                         ApplicationConfigController& appConfigController, FileSystemInterface& fileSystem,
                         AssetManager& assetManager, UIGraphicsAccesoryBuilder& uiBuilder, BuildFactory buildFactory);
    // Destroys the build without waiting for a poll in flight; pending timer calls find the controller gone.
    ~ProjectTabController() override;

    ProjectTabController(const ProjectTabController&) = delete;
    ProjectTabController& operator=(const ProjectTabController&) = delete;

    // Ignored while a build is queued, running or being cancelled, or while the user is asked about it. Asks first
    // when the build would send files from outside the project folder.
    void clickBuildButton() override;
    // Ignored unless a build is queued or running.
    void clickCancellButton() override;
    void guiPeriodicUpdate() override;
    void guiLoaded() override;
    void setTab(ProjectTab* tab) override;

    void updateLastBuild();
    void periodicCallback();

    const ProjectTabStatusDTO& getStatus() const { return status; }
    // The clock that elapsed times are measured on; the steady clock unless a test sets another.
    void setClock(Clock clock) { now = std::move(clock); }

    // Hours, minutes and seconds, each at least two digits, separated by ':'.
    static std::string formatElapsed(std::chrono::steady_clock::duration elapsed);

private:
    // Queues the build; `agreedOutside` are the files outside the project it may send.
    void queueBuild(std::vector<std::string> agreedOutside);
    // The question of a build that would send the files from outside the project folder.
    std::string outsideSourcesQuestion(const std::vector<std::string>& files) const;
    void startPendingBuild();
    void stopBuild();
    void pushStatus();
    bool buildActive() const;
    // Runs the function later unless this controller has been destroyed by then.
    void defer(int milliseconds, void (ProjectTabController::*step)());

    ProjectDTO project;
    ProjectTab* tab = nullptr;
    ProjectService& projectService;
    ResourceService& resourceService;
    ApplicationConfigController& appConfigController;
    FileSystemInterface& fileSystem;
    AssetManager& assetManager;
    UIGraphicsAccesoryBuilder& uiBuilder;
    BuildFactory buildFactory;
    ProjectTabStatusDTO status;
    std::unique_ptr<DesignImplementer> build;
    std::chrono::steady_clock::time_point buildStart;
    bool cancelFlag = false;
    std::string pendingBuildMode;
    std::vector<std::string> pendingOutsideSources;
    // The user is being asked whether the build may send files from outside the project.
    bool askingAboutOutsideSources = false;
    Clock now = [] { return std::chrono::steady_clock::now(); };
    // Last: pending timer calls find the controller gone.
    LifetimeGuard lifetime;
};
