#include "app/tabs/ProjectTabController.h"

#include <cstdio>
#include <exception>

#include "compile/netlist/NetlistGenerator.h"
#include "compile/service/BuildServiceClient.h"
#include "compile/service/CloudDesignImplementer.h"
#include "core/Logger.h"
#include "core/TimeText.h"
#include "core/files/DiskEntries.h"
#include "core/system/FinishingThreads.h"
#include "device/DeviceService.h"
#include "model/ProjectSpecFactory.h"
#include "model/resources/BuildLayout.h"
#include "model/resources/ResourceKinds.h"
#include "project/ApplicationConfigController.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "project/ProjectSpecCache.h"
#include "ui/AssetManager.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "ui/tabs/ProjectTab.h"

namespace {

ProjectTabController::BuildFactory cloudBuildFactory(ProjectService& projectService,
                                                     ApplicationConfigController& appConfigController) {
    return [&projectService, &appConfigController](std::shared_ptr<const ProjectSpec> spec, const std::string& token,
                                                   const std::string& buildMode) {
        // The service chosen in the settings at the time of the build, else the environment's.
        const std::string chosen =
            appConfigController.config ? appConfigController.config->buildService : std::string();
        // Called on the build's request thread, which may outlive the service: the cache is shared with it.
        return std::make_unique<CloudDesignImplementer>(
            std::move(spec),
            [reading = projectService.reading()](const std::string& name) { reading->specCache().invalidate(name); },
            buildServiceUrl(chosen), token, buildMode, buildServiceCaFile());
    };
}

} // namespace

ProjectTabController::ProjectTabController(ProjectDTO project, ProjectService& projectService,
                                           ResourceService& resourceService,
                                           ApplicationConfigController& appConfigController, AssetManager& assetManager,
                                           UIGraphicsAccesoryBuilder& uiBuilder, DocumentSaves& saves)
    : ProjectTabController(std::move(project), projectService, resourceService, appConfigController, assetManager,
                           uiBuilder, saves, cloudBuildFactory(projectService, appConfigController)) {}

ProjectTabController::ProjectTabController(ProjectDTO project, ProjectService& projectService,
                                           ResourceService& resourceService,
                                           ApplicationConfigController& appConfigController, AssetManager& assetManager,
                                           UIGraphicsAccesoryBuilder& uiBuilder, DocumentSaves& saves,
                                           BuildFactory buildFactory)
    : project(std::move(project)), projectService(projectService), resourceService(resourceService),
      appConfigController(appConfigController), assetManager(assetManager), uiBuilder(uiBuilder),
      buildFactory(std::move(buildFactory)),
      specReader(assetManager, projectService, {"projects", this->project.path.getName()}),
      filesLooks(assetManager, projectService.lookingThread(this->project.path.getName())),
      imageLooks(assetManager, projectService.lookingThread(this->project.path.getName())),
      buildChecks(assetManager, projectService.lookingThread(this->project.path.getName())),
      topChoice(projectService, saves, assetManager) {
    status.projectName = this->project.path.getName();
    status.projectFolder = this->project.path.getUrl();
    status.leftOutKinds = this->project.leftOutKinds;
}

ProjectTabController::~ProjectTabController() {
    // A build waits for its request as it goes: one on the project's disk (the netlist written, the result kept) may
    // be stuck there, and must not hold the window.
    if (build && build->answerPending()) {
        finishing_threads::letGo(std::move(build));
    }
}

void ProjectTabController::setTab(ProjectTab* newTab) {
    tab = newTab;
}

void ProjectTabController::defer(int milliseconds, void (ProjectTabController::*step)()) {
    assetManager.executeAfter(milliseconds, lifetime, [this, step] { (this->*step)(); });
}

void ProjectTabController::pushStatus() {
    if (tab != nullptr) {
        tab->setStatus(status);
    }
}

bool ProjectTabController::buildActive() const {
    return status.buildStatus == 1 || status.buildStatus == 2 || status.buildStatus == 4;
}

void ProjectTabController::guiFollowFiles() {
    // The page is drawn again only when what it says has changed.
    const ProjectTabStatusDTO before = status;
    refreshStatus();
    if (!(status == before)) {
        pushStatus();
    }
}

void ProjectTabController::countElapsed() {
    if (buildPending || buildActive()) {
        status.elapsed = formatElapsed(now() - buildStart);
    }
}

void ProjectTabController::guiLoaded() {
    // The project may have been opened again from its folder since this page was made.
    if (const ProjectDTO current = projectService.getProject(status.projectName); !current.path.segments.empty()) {
        status.leftOutKinds = current.leftOutKinds;
    }
    // The files as a look finds them: at once where looks run inline, else as soon as the look answers.
    refreshStatus();
    if (!status.folderGoneNote.empty()) {
        // Nothing there to count; a folder just back is read again by the update (see followFolder).
        guiPeriodicUpdate();
        return;
    }
    if (!status.leftOutCircuits.empty()) {
        // The files left out last time may have been mended since, outside the studio, which saves nothing then:
        // the cached spec is dropped so that they are read again (the circuits that were read are kept).
        projectService.invalidateProjectSpecCache(status.projectName);
    }
    if (specReader.answersCurrentFiles()) {
        guiPeriodicUpdate(); // the port use follows once the circuits have been read
        return;
    }
    // Nothing is read, or what is read began before a file changed: the port use must be the files' as they are.
    requestSpec();
}

void ProjectTabController::requestSpec(std::uint64_t forBuild) {
    // Even a cached spec is looked at beside the window: its files' statuses tell whether it still holds.
    specReader.request([this, forBuild](std::shared_ptr<const ProjectSpec> spec) { specRead(spec, forBuild); });
    if (specReader.isReading()) {
        status.readingCircuits = true;
        guiPeriodicUpdate();
    }
}

void ProjectTabController::specRead(const std::shared_ptr<const ProjectSpec>& spec, std::uint64_t forBuild) {
    // A spec asked for before a file changed may arrive while the files are read again for a later request.
    status.readingCircuits = specReader.isReading();
    showPortUse(spec);
    // Only the spec asked for by the pending Build press is built: one asked for earlier may predate a save.
    if (buildPending && forBuild != 0 && forBuild == buildSpecRequest) {
        startBuild(spec);
        return;
    }
    guiPeriodicUpdate();
}

void ProjectTabController::showPortUse(const std::shared_ptr<const ProjectSpec>& counted) {
    const ProjectSpec& spec = *counted;
    status.digitalOutputsUsed = 0;
    status.digitalInputsUsed = 0;
    const std::size_t digitalCount = spec.digitalPortCount > 0 ? static_cast<std::size_t>(spec.digitalPortCount) : 0;
    for (std::size_t i = 0; i < digitalCount && i < spec.digitalPortStates.size(); ++i) {
        if (spec.digitalPortStates[i] == 1) {
            ++status.digitalOutputsUsed;
        } else if (spec.digitalPortStates[i] == 2) {
            ++status.digitalInputsUsed;
        }
    }
    status.digitalPorts = spec.digitalPortCount;

    auto countUsed = [](const std::vector<bool>& used, int count) {
        std::int32_t n = 0;
        for (std::size_t i = 0; static_cast<long long>(i) < count && i < used.size(); ++i) {
            n += used[i] ? 1 : 0;
        }
        return n;
    };
    status.analogOutputsUsed = countUsed(spec.analogOutputsUsed, spec.analogOutputCount);
    status.analogOutputs = spec.analogOutputCount;
    status.analogInputsUsed = countUsed(spec.analogInputsUsed, spec.analogInputCount);
    status.analogInputs = spec.analogInputCount;
    status.leftOutCircuits = spec.leftOutCircuits;
    status.topCircuit = spec.topSheet;
    // A project without circuits needs no telling; one whose every circuit is a part of another does.
    status.noTopCircuitReason =
        spec.topSheet.empty() && !spec.circuits.empty() ? ProjectSpecFactory::whyNoTopSheet(spec) : std::string();
    status.topCandidates = spec.topCandidates;
    status.topCircuitNote = ProjectSpecFactory::howTopSheetWasTaken(spec);
    countedFrom = counted;
    asked.reset();
}

void ProjectTabController::guiPeriodicUpdate() {
    ostrel::log << ostrel::DEBUG << "Periodic project update" << std::endl;
    refreshStatus();
    pushStatus();
}

void ProjectTabController::refreshStatus() {
    refreshing = true;
    lookAtFiles();
    refreshing = false;
    countElapsed();
}

void ProjectTabController::lookAtFiles() {
    if (!asked) {
        asked = std::make_shared<const ProjectFilesLook::Asked>(ProjectFilesLook::Asked{
            status.projectName, status.projectFolder, countedFrom,
            lastBuilt ? std::optional(lastBuilt->image) : std::nullopt, lastBuilt ? lastBuilt->spec : nullptr});
    }
    filesLooks.ask([question = asked] { return ProjectFilesLook::take(*question); },
                   [this](const ProjectFilesLook& look) { takeLook(look); });
    if (filesLooks.overdue()) {
        if (status.diskNote.empty()) {
            ostrel::log << ostrel::WARNING << "The disk of " << status.projectFolder << " does not answer."
                        << std::endl;
        }
        status.diskNote = "The disk of " + status.projectFolder + kDiskStalledNote;
    }
}

void ProjectTabController::takeLook(const ProjectFilesLook& look) {
    const ProjectTabStatusDTO before = status;
    status.diskNote.clear();
    followFolder(look.folderGone);
    followCircuitFiles(look);
    if (look.buildChecked) {
        status.lastBuildState = look.lastBuildState;
        if (look.lastBuildState != 2) {
            status.lastBuildDate = look.lastBuildDate;
            status.lastBuildTime = look.lastBuildTime;
        }
    }
    if (!refreshing && !(status == before)) {
        pushStatus();
    }
}

void ProjectTabController::followCircuitFiles(const ProjectFilesLook& look) {
    // The files are read again in the background. A read under way, or a folder that has gone, has the page read the
    // circuits anyway once it is over; a look at other files than those counted now (a count came meanwhile) tells
    // nothing of them.
    if (!countedFrom || specReader.isReading() || !status.folderGoneNote.empty() || !look.countedChanged ||
        look.counted != countedFrom) {
        return;
    }
    countedFrom.reset();
    asked.reset();
    requestSpec();
}

void ProjectTabController::followFolder(bool gone) {
    if (gone) {
        if (status.folderGoneNote.empty()) {
            ostrel::log << ostrel::WARNING << "The folder " << status.projectFolder << " of the project "
                        << status.projectName << " is gone; its page counts nothing." << std::endl;
        }
        status.folderGoneNote =
            DeviceService::vanishedFolderText(status.projectName, status.projectFolder) + " " + kFolderGoneConsequence;
        // What was counted before describes files that are not there.
        status.digitalOutputsUsed = 0;
        status.digitalInputsUsed = 0;
        status.analogOutputsUsed = 0;
        status.analogInputsUsed = 0;
        status.leftOutCircuits.clear();
        status.topCandidates.clear();
        status.topCircuitNote.clear();
        countedFrom.reset();
        asked.reset();
        return;
    }
    if (status.folderGoneNote.empty()) {
        return;
    }
    // Back, perhaps with other files than it had: counted afresh. Deferred, as this runs within an update.
    status.folderGoneNote.clear();
    status.readingCircuits = true;
    defer(1, &ProjectTabController::readFolderBack);
}

void ProjectTabController::readFolderBack() {
    if (!status.folderGoneNote.empty()) {
        return; // gone again meanwhile
    }
    // A spec read while the folder was away left every circuit out.
    projectService.invalidateProjectSpecCache(status.projectName);
    requestSpec();
}

void ProjectTabController::chooseTopCircuit(const std::string& circuit) {
    // The row offers a choice only while it shows the circuits as counted.
    if (!countedFrom || status.readingCircuits || !status.folderGoneNote.empty() || topChoice.pending()) {
        return;
    }
    ostrel::log << ostrel::INFO << "Choosing " << circuit << " as the main circuit of " << status.projectName
                << std::endl;
    status.topChoiceRefusal.clear();
    status.choosingTopCircuit = true;
    pushStatus();
    topChoice.choose(countedFrom, circuit,
                     [this](const MainCircuitChoice::Outcome& outcome) { tookTopChoice(outcome); });
}

void ProjectTabController::tookTopChoice(const MainCircuitChoice::Outcome& outcome) {
    status.choosingTopCircuit = false;
    status.topChoiceRefusal = outcome.refusal;
    if (outcome.wrote || !outcome.refusal.empty()) {
        // What was written, or the change of another program's that refused it, is shown as read anew.
        countedFrom.reset();
        asked.reset();
        requestSpec();
        return;
    }
    pushStatus();
}

void ProjectTabController::clickBuildButton() {
    ostrel::log << ostrel::DEBUG << "Build project" << std::endl;
    if (buildActive() || askingAboutOutsideSources) {
        // One build at a time: a second chain of polls would run beside the first.
        return;
    }
    pendingBuildMode =
        CloudDesignImplementer::buildModeFor(tab != nullptr ? tab->getBuildConfiguration() : std::string());
    queueBuild();
}

bool ProjectTabController::askAboutOutsideSources(const std::shared_ptr<const ProjectSpec>& spec,
                                                  const std::vector<std::string>& outside) {
    if (outside.empty() || outside == pendingOutsideSources) {
        return false;
    }
    // Sending a file from outside the project is the user's call: the project may come from someone else.
    askingAboutOutsideSources = true;
    uiBuilder.askToConfirm(MessageKind::Warning, "Send files from outside the project?",
                           outsideSourcesQuestion(outside), "Build",
                           [this, alive = lifetime.watch(), outside, spec](bool confirmed) {
                               if (!alive.lock()) {
                                   return;
                               }
                               askingAboutOutsideSources = false;
                               if (!buildPending) {
                                   return; // cancelled meanwhile
                               }
                               if (confirmed) {
                                   pendingOutsideSources = outside;
                                   startBuild(spec);
                                   return;
                               }
                               ostrel::log << ostrel::INFO << "Build not started: sending files from outside the "
                                           << "project was declined." << std::endl;
                               buildPending = false;
                               status.buildStatus = 0;
                               guiPeriodicUpdate();
                           });
    return true;
}

std::string ProjectTabController::outsideSourcesQuestion(const std::vector<std::string>& files) const {
    const std::string chosen = appConfigController.config ? appConfigController.config->buildService : std::string();
    std::string text = "The circuits of " + status.projectName + " use " +
                       (files.size() == 1 ? "a source file" : std::to_string(files.size()) + " source files") +
                       " from outside the project folder " + status.projectFolder + ". Building sends " +
                       (files.size() == 1 ? "its" : "each one's") + " whole content to the build service at " +
                       buildServiceUrl(chosen) + ":\n";
    for (const std::string& file : files) {
        text += "\n    " + file;
    }
    text += "\n\nBuild only if you expect the project to use these files. Cancel sends nothing.";
    return text;
}

void ProjectTabController::queueBuild() {
    pendingOutsideSources.clear();
    status.buildStatus = 1;
    status.buildCircuit.clear(); // known once the circuits have been read
    status.message.clear();
    status.progress = 0.0;
    pushStatus();
    cancelFlag = false;
    buildPending = true;
    buildStart = now();
    status.elapsed = formatElapsed(std::chrono::steady_clock::duration::zero());
    guiPeriodicUpdate();
    defer(1, &ProjectTabController::startPendingBuild);
}

void ProjectTabController::startPendingBuild() {
    if (buildPending) {
        requestSpec(++buildSpecRequest); // the build starts once the spec is there
    }
}

void ProjectTabController::startBuild(std::shared_ptr<const ProjectSpec> spec) {
    checkedSpec = std::move(spec);
    checkedRequest = buildSpecRequest;
    if (!buildChecks.pending()) {
        checkBuildSpec();
    } // else the check under way, once answered, asks for this one
}

void ProjectTabController::checkBuildSpec() {
    // Both look at the disk, which may stall: the statuses of the spec's files, and where its blocks' sources lie.
    buildChecks.ask(
        [spec = checkedSpec] {
            BuildCheck check;
            check.matchesDisk = spec->matchesDisk();
            try {
                check.outside = ostrel_algo::sourcesOutsideProject(*spec);
            } catch (const std::exception& error) {
                // The build itself will meet the same fault and report it; nothing outside was found to ask about.
                ostrel::log << ostrel::WARNING << "Cannot list the build's source files: " << error.what() << std::endl;
            }
            return check;
        },
        [this, spec = checkedSpec, request = checkedRequest](const BuildCheck& check) {
            buildSpecChecked(spec, request, check);
        });
}

void ProjectTabController::buildSpecChecked(const std::shared_ptr<const ProjectSpec>& spec, std::uint64_t request,
                                            const BuildCheck& check) {
    if (request != checkedRequest || spec != checkedSpec) {
        // Another spec came to be built meanwhile: checked in its turn, unless its press is over too.
        if (buildPending && checkedRequest == buildSpecRequest) {
            checkBuildSpec();
        }
        return;
    }
    checkedSpec.reset();
    if (!buildPending || request != buildSpecRequest) {
        return; // cancelled meanwhile, or pressed again
    }
    if (!check.matchesDisk) {
        // Changed by another program since it was read (while the user was asked, say): nothing is built from it.
        requestSpec(++buildSpecRequest);
        return;
    }
    if (askingAboutOutsideSources || askAboutOutsideSources(spec, check.outside)) {
        return; // the build waits for the user's answer
    }
    buildFrom(spec);
}

void ProjectTabController::buildFrom(std::shared_ptr<const ProjectSpec> spec) {
    buildPending = false;
    status.buildCircuit = spec->topSheet;
    const std::string token = appConfigController.config ? appConfigController.config->tokenId : std::string();

    // The old build has ended: no poll of it is in flight once its final answer was taken in.
    build.reset();
    buildSpec = spec;
    try {
        build = buildFactory(std::move(spec), token, pendingBuildMode);
        if (build) {
            build->allowSourcesOutsideProject(pendingOutsideSources);
            build->start();
        }
    } catch (const std::exception& error) {
        ostrel::log << ostrel::ERROR << "Build could not start: " << error.what() << std::endl;
        build.reset();
        refuseBuild("The build could not be started.");
        return;
    }

    if (!build) {
        refuseBuild("The build could not be started.");
        return;
    }
    takeStart();
}

bool ProjectTabController::answerStillPending() {
    if (!build->answerPending()) {
        return false;
    }
    build->update();
    return build->answerPending();
}

void ProjectTabController::takeStart() {
    // After Cancel, the cancellation takes the start's answer in with its own.
    if (!build || cancelFlag) {
        return;
    }
    if (answerStillPending()) {
        defer(answerCheckMs, &ProjectTabController::takeStart);
        return;
    }
    if (ImplementationStatus started = build->getStatus(); started.state == 1) {
        periodicCallback();
    } else {
        refuseBuild(started.message);
    }
}

void ProjectTabController::refuseBuild(const std::string& why) {
    countElapsed(); // up to the refusal, which may have come long after the press
    buildPending = false;
    status.buildStatus = 6;
    status.message = why;
    guiPeriodicUpdate();
    // Pressed a moment ago and over at once: the user is told, not left to find the status line.
    uiBuilder.showMessage(MessageKind::Error, kBuildRefusedTitle,
                          why.empty() ? "The build could not be started." : why);
}

void ProjectTabController::periodicCallback() {
    // Once Cancel is pressed, the cancellation says how the build ended, and nothing more is polled.
    if (!build || cancelFlag) {
        return;
    }
    if (imageLooks.pending()) {
        return; // the finished build is told once its image has been looked at
    }
    build->update();
    const ImplementationStatus current = build->getStatus();
    const bool wasRunning = status.buildStatus == 1 || status.buildStatus == 2;
    if (wasRunning && current.state == 3) {
        // The image was just made from the circuits as they were read: the page says so with the build's end, once a
        // look beside the window has found the image (a disk may stall), not only once the next look at the files
        // has answered.
        imageLooks.ask([image = build_layout::imagePath(status.projectFolder)] { return FileLooks::lookAt(image); },
                       [this, current](FileLooks::Look image) { showBuilt(current, std::move(image)); });
        return;
    }
    status.progress = current.progress;
    if (current.state >= 0 && current.state <= 5) {
        status.buildStatus = current.state;
    } else {
        status.buildStatus = 6;
    }
    status.message = current.message;
    if (buildActive()) {
        defer(pollPeriodMs, &ProjectTabController::periodicCallback);
    }
    status.elapsed = formatElapsed(now() - buildStart);
    guiPeriodicUpdate();
    // A build runs for a while, and the user may be elsewhere by the time it fails (its result refused, say): told,
    // not left to find the status line of this tab.
    if (wasRunning && status.buildStatus == 6) {
        uiBuilder.showMessage(MessageKind::Error, kBuildFailedTitle,
                              current.message.empty() ? "The build failed." : current.message);
    }
}

void ProjectTabController::showBuilt(const ImplementationStatus& finished, FileLooks::Look image) {
    lastBuilt = BuiltImage{std::move(image), buildSpec};
    asked.reset();
    if (lastBuilt->image.stamp) {
        status.lastBuildState = 0;
        status.lastBuildDate = ostrel::time_text::date(lastBuilt->image.stamp->modified);
        status.lastBuildTime = ostrel::time_text::time(lastBuilt->image.stamp->modified);
    }
    // A Cancel pressed meanwhile has told how the build ended; the image it made is the last build all the same.
    if (!cancelFlag) {
        status.progress = finished.progress;
        status.buildStatus = finished.state;
        status.message = finished.message;
        status.elapsed = formatElapsed(now() - buildStart);
    }
    guiPeriodicUpdate();
}

void ProjectTabController::clickCancellButton() {
    ostrel::log << ostrel::DEBUG << "Cancel build" << std::endl;
    if (status.buildStatus != 1 && status.buildStatus != 2) {
        // Nothing to cancel: no build, or it is over or being cancelled already.
        return;
    }
    cancelFlag = true;
    status.buildStatus = 4;
    // What the build said so far may ask for the Cancel just pressed: the page says what happens now instead.
    status.message = buildPending || !build ? std::string() : build->cancellingMessage();
    guiPeriodicUpdate();
    defer(1, &ProjectTabController::stopBuild);
}

void ProjectTabController::stopBuild() {
    if (buildPending) {
        // Cancelled before the build was made (the project's circuits were still being read): nothing reached the
        // service.
        buildPending = false;
        showCancelled({});
        return;
    }
    if (build) {
        const std::int32_t state = build->getStatus().state;
        // A build that failed to start or has already ended has no request on the service to cancel; one whose start
        // is still asking the service has, perhaps.
        if (state == 1 || state == 2 || build->answerPending()) {
            build->stop();
        }
    }
    takeStop();
}

void ProjectTabController::takeStop() {
    if (build && answerStillPending()) {
        // The page goes on counting while the service is asked to cancel.
        if (const std::string elapsed = formatElapsed(now() - buildStart); elapsed != status.elapsed) {
            status.elapsed = elapsed;
            pushStatus();
        }
        defer(answerCheckMs, &ProjectTabController::takeStop);
        return;
    }
    showCancelled(build ? build->getStatus().message : std::string());
}

void ProjectTabController::showCancelled(const std::string& message) {
    status.buildStatus = 5;
    status.message = message;
    status.elapsed = formatElapsed(now() - buildStart);
    guiPeriodicUpdate();
}

std::string ProjectTabController::formatElapsed(std::chrono::steady_clock::duration elapsed) {
    long long seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    if (seconds < 0) {
        seconds = 0;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return text;
}
