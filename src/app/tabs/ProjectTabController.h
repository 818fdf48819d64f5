#pragma once

#include "core/files/FileLooks.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/BesideWindow.h"
#include "app/loading/ProjectSpecReader.h"
#include "app/tabs/MainCircuitChoice.h"
#include "app/tabs/ProjectFilesLook.h"
#include "compile/service/DesignImplementer.h"
#include "core/LifetimeGuard.h"
#include "model/resources/ProjectDTO.h"
#include "ui/tabs/ProjectTabControllerBase.h"
#include "ui/tabs/ProjectTabStatusDTO.h"

class ApplicationConfigController;
class AssetManager;
class DocumentSaves;
class ProjectService;
class ResourceService;
class UIGraphicsAccesoryBuilder;

// The logic of a project tab: the project's port use, whether its device image is newer than its circuits, and one
// build at a time on the build service, polled every second while it is queued or running. A build
// that would send source files from outside the project folder starts only once the user, shown those files, has
// agreed to send them.
//
// The project's spec, which the port use and a build come from, is read in the background when it is not cached
// (see ProjectSpecReader): a project of large circuits takes a while, and the window must not stop answering. Until
// it has been read the tab says so, and a build waits for it.
//
// Other programs change the project's files while the studio runs (version control, editors, sync tools). What the
// page shows and what a build is made from follow the files as they are when used: at each update (every second
// while the page is shown, see guiFollowFiles) the page has the statuses of the files its port use was read from looked
// at beside the window (the circuit folder's among them, so that a circuit added or removed counts; see
// ProjectFilesLook) and has them read again in the background once one has changed, and says again how the last build
// stands, as that look finds it. While a look does not answer (a disk that stalls), the page says so; a build is made
// only from a spec whose files still tell what they told when it was read; and a device image this page built is up to
// date only while the circuits it was built from are as they were then.
//
// The page offers the circuits a Build may make, and says how it took the one it makes where the circuits leave that
// open. The user's choice among them is written as MainCircuitChoice writes it, on the circuits as this page shows
// them; once written, the page reads them again, and a choice refused is told beside the row.
class ProjectTabController : public ProjectTabControllerBase {
public:
    // Makes the build of a Build press from the project's spec, the build token and the build mode.
    using BuildFactory = std::function<std::unique_ptr<DesignImplementer>(
        std::shared_ptr<const ProjectSpec> spec, const std::string& token, const std::string& buildMode)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int pollPeriodMs = 1000;
    // How often the page looks for the build's answer to a Build or Cancel press while it waits on the service.
    static constexpr int answerCheckMs = 20;
    // The title of the message that tells why a Build press did not start a build.
    static constexpr const char* kBuildRefusedTitle = "Cannot build";
    // The title of the message that tells why a running build failed.
    static constexpr const char* kBuildFailedTitle = "Build failed";
    // Follows the note that the project's folder is gone, on the page.
    static constexpr const char* kFolderGoneConsequence = "Its circuits are not counted until it is back.";
    // Follows the project folder's path in the note of a disk that does not answer.
    static constexpr const char* kDiskStalledNote =
        " does not answer: what this page shows may be out of date until it answers again.";

    // Builds on the build service named by the environment (see buildServiceUrl).
    ProjectTabController(ProjectDTO project, ProjectService& projectService, ResourceService& resourceService,
                         ApplicationConfigController& appConfigController, AssetManager& assetManager,
                         UIGraphicsAccesoryBuilder& uiBuilder, DocumentSaves& saves);
    ProjectTabController(ProjectDTO project, ProjectService& projectService, ResourceService& resourceService,
                         ApplicationConfigController& appConfigController, AssetManager& assetManager,
                         UIGraphicsAccesoryBuilder& uiBuilder, DocumentSaves& saves, BuildFactory buildFactory);
    // Destroys the build without waiting for a poll in flight; a build that still waits for a request (which may be
    // stuck on the project's disk) goes on a thread of its own (see finishing_threads::letGo). Pending timer calls find
    // the controller gone.
    ~ProjectTabController() override;

    ProjectTabController(const ProjectTabController&) = delete;
    ProjectTabController& operator=(const ProjectTabController&) = delete;

    // Ignored while a build is queued, running or being cancelled, or while the user is asked about it. Asks first
    // when the build would send files from outside the project folder.
    void clickBuildButton() override;
    // Ignored unless a build is queued or running. The page says that the build is being cancelled, and once the
    // cancellation has been answered (or its wait has run out), how the build ended.
    void clickCancellButton() override;
    void guiPeriodicUpdate() override;
    void guiLoaded() override;
    // Brings the page up to date with the files (statuses only, looked at beside the window; circuits changed are read
    // in the background) and the time, showing it again only when what it says has changed.
    void guiFollowFiles() override;
    void setTab(ProjectTab* tab) override;
    // Ignored while the circuits are read or not counted, or while an earlier choice is written.
    void chooseTopCircuit(const std::string& circuit) override;

    void periodicCallback();

    const ProjectTabStatusDTO& getStatus() const { return status; }
    // Whether the page waits for the build's answer to a Build or Cancel press.
    bool awaitingBuildAnswer() const { return build && build->answerPending(); }
    // The clock that elapsed times are measured on; the steady clock unless a test sets another.
    void setClock(Clock clock) { now = std::move(clock); }

    // Hours, minutes and seconds, each at least two digits, separated by ':'.
    static std::string formatElapsed(std::chrono::steady_clock::duration elapsed);

private:
    // Queues the build; `agreedOutside` are the files outside the project it may send.
    void queueBuild();
    // Asks the user before a build of `spec` sends the files from outside the project (`outside`) that were not agreed
    // to; true while the question is open (its answer starts the build, or ends it unstarted).
    bool askAboutOutsideSources(const std::shared_ptr<const ProjectSpec>& spec,
                                const std::vector<std::string>& outside);
    // The question of a build that would send the files from outside the project folder.
    std::string outsideSourcesQuestion(const std::vector<std::string>& files) const;
    void startPendingBuild();
    // Takes in the build's answer to start(), looking again a moment later until it has come.
    void takeStart();
    void stopBuild();
    // Takes in the build's answer to stop(), looking again a moment later until it has come.
    void takeStop();
    void showCancelled(const std::string& message);
    // Whether the build still waits on its answer; takes it in when it has come.
    bool answerStillPending();
    void pushStatus();
    bool buildActive() const;
    // Runs the function later unless this controller has been destroyed by then.
    void defer(int milliseconds, void (ProjectTabController::*step)());
    // Asks for the project's spec; `specRead` takes it, now or once it has been read. `forBuild` names the Build
    // press the spec is asked for (see buildSpecRequest); 0 for the port use alone.
    void requestSpec(std::uint64_t forBuild = 0);
    void specRead(const std::shared_ptr<const ProjectSpec>& spec, std::uint64_t forBuild);
    // The port use, the circuits left out of it and the top circuit.
    void showPortUse(const std::shared_ptr<const ProjectSpec>& spec);
    // Takes in how the user's choice of the main circuit ended.
    void tookTopChoice(const MainCircuitChoice::Outcome& outcome);
    // Has the files looked at beside the window, unless a look is under way; a look overdue is noted on the page.
    void lookAtFiles();
    // Takes in what a look found; shows it when it came after the status was brought up to date.
    void takeLook(const ProjectFilesLook& look);
    // Tells the build finished, with the look at the image it made as the last build.
    void showBuilt(const ImplementationStatus& finished, FileLooks::Look image);
    // Notes that the project's folder has gone, dropping what was counted of it, or that it is back, reading it then.
    void followFolder(bool gone);
    // Has the circuits read again once a file the port use was counted from has changed.
    void followCircuitFiles(const ProjectFilesLook& look);
    // The time since the Build press, while its build is waited for or runs.
    void countElapsed();
    // Brings the status up to date with the files as last looked at and the time, without showing it; asks for the next
    // look.
    void refreshStatus();
    void readFolderBack();
    // Has the spec of the pending Build press checked beside the window, then builds it (see buildSpecChecked).
    void startBuild(std::shared_ptr<const ProjectSpec> spec);
    // What a look beside the window found of a spec about to be built.
    struct BuildCheck {
        // Its files still tell what they told when it was read.
        bool matchesDisk = false;
        // The sources of its blocks that lie outside the project folder.
        std::vector<std::string> outside;
    };
    void checkBuildSpec();
    // Builds the checked spec, unless the press is over, a file changed (the spec is read again then) or the user is
    // to be asked about sources outside the project first.
    void buildSpecChecked(const std::shared_ptr<const ProjectSpec>& spec, std::uint64_t request,
                          const BuildCheck& check);
    void buildFrom(std::shared_ptr<const ProjectSpec> spec);
    // A build that ended before it began: shown failed with the reason, and the reason told to the user.
    void refuseBuild(const std::string& why);

    ProjectDTO project;
    ProjectTab* tab = nullptr;
    ProjectService& projectService;
    ResourceService& resourceService;
    ApplicationConfigController& appConfigController;
    AssetManager& assetManager;
    UIGraphicsAccesoryBuilder& uiBuilder;
    BuildFactory buildFactory;
    ProjectTabStatusDTO status;
    // The spec the page shows, which the port use was counted from and the user's choice of the main circuit is made
    // on: its circuit folder and files as they were when read; none before the first count.
    std::shared_ptr<const ProjectSpec> countedFrom;
    // A device image this page's build made, and the spec it was made from, whose circuit files are as they were read.
    struct BuiltImage {
        FileLooks::Look image;
        std::shared_ptr<const ProjectSpec> spec;
    };
    std::optional<BuiltImage> lastBuilt;
    // The running build's spec, kept for lastBuilt.
    std::shared_ptr<const ProjectSpec> buildSpec;
    // What the looks at the files are asked, shared with them: made again only once what was counted or built changes
    // (null then), so that a second's look costs the window nothing of the project's size.
    std::shared_ptr<const ProjectFilesLook::Asked> asked;
    std::unique_ptr<DesignImplementer> build;
    std::chrono::steady_clock::time_point buildStart;
    bool cancelFlag = false;
    std::string pendingBuildMode;
    // A Build press whose build has not been made yet: it waits for its turn, or for the project's spec.
    bool buildPending = false;
    // Numbers the spec requests of Build presses; the latest is the pending press's.
    std::uint64_t buildSpecRequest = 0;
    std::vector<std::string> pendingOutsideSources;
    // The user is being asked whether the build may send files from outside the project.
    bool askingAboutOutsideSources = false;
    Clock now = [] { return std::chrono::steady_clock::now(); };
    // Before the guard: the reader cancels its worker when it goes, and hands nothing over afterwards.
    ProjectSpecReader specReader;
    BesideWindow<ProjectFilesLook> filesLooks;
    // The look at the image a build has just made, before the page tells that it finished.
    BesideWindow<FileLooks::Look> imageLooks;
    // The spec of a Build press to check before it is built, and the press's number; null once checked.
    std::shared_ptr<const ProjectSpec> checkedSpec;
    std::uint64_t checkedRequest = 0;
    BesideWindow<BuildCheck> buildChecks;
    // Within refreshStatus: a look answered at once is shown with the rest.
    bool refreshing = false;
    MainCircuitChoice topChoice;
    // Last: pending timer calls find the controller gone.
    LifetimeGuard lifetime;
};
