#include "app/DocumentOpener.h"

#include <utility>

#include "core/Logger.h"
#include "core/files/DiskEntries.h"
#include "device/DeviceService.h"
#include "model/resources/ProjectDTO.h"
#include "model/resources/ResourceKinds.h"
#include "model/resources/ResourcePath.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "project/RefusalText.h"
#include "ui/AssetManager.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

namespace {

// As the user reads it: the circuit "main".
std::string documentWords(const std::vector<std::string>& path) {
    return resource_kind::wordOf(path[2]) + " " + quotedName(path[3]);
}

} // namespace

DocumentOpener::DocumentOpener(AssetManager& window, NavigationService& navigation, ProjectService& projectService,
                               UIGraphicsAccesoryBuilder& uiBuilder)
    : window(window), navigation(navigation), projectService(projectService), uiBuilder(uiBuilder) {}

void DocumentOpener::open(std::vector<std::string> path) {
    if (wanted == path) {
        // Chosen again while its look is under way: it opens once, and its note, if the user left it, shows again.
        if (noted) {
            showNote();
        }
        return;
    }
    navigation.dropWaiting();
    wanted = std::move(path);
    ++round;
    noted = false;
    askWanted();
    if (wanted) {
        noteLater();
    }
}

void DocumentOpener::forget() {
    if (wanted) {
        settle();
        navigation.dropWaiting();
    }
}

void DocumentOpener::settle() {
    wanted.reset();
    ++round;
    noted = false;
}

void DocumentOpener::askWanted() {
    if (!wanted) {
        return;
    }
    LookingThread& looking = projectService.lookingThread((*wanted)[1]);
    std::unique_ptr<BesideWindow<Look>>& projectLooks = looks[(*wanted)[1]];
    // A project closed and opened again under its name looks on a thread of its own.
    if (!projectLooks || !projectLooks->postsTo(looking)) {
        projectLooks = std::make_unique<BesideWindow<Look>>(window, looking);
    }
    if (!projectLooks->pending()) {
        ask(*wanted);
    }
}

void DocumentOpener::ask(const std::vector<std::string>& path) {
    const std::string& project = path[1];
    const ProjectDTO dto = projectService.getProject(project);
    const std::string folder = dto.path.getUrl();
    const std::string file = dto.path.root.empty()
                                 ? std::string()
                                 : ResourcePath(path, dto.path.root, resource_kind::extensionOf(path[2])).getUrl();
    const bool kept = navigation.getTabCache().get(path) != nullptr;
    const std::string what = documentWords(path);
    // The look shares or copies all it uses: the studio may let the service go while the disk keeps it waiting.
    looks[project]->ask(
        [reading = projectService.reading(), resource = projectService.resourceToOpen(path), project, folder, file,
         kept, what] {
            Look look;
            // A folder whose presence cannot be told (a permission on the way) is not called gone.
            if (!folder.empty() && ostrel::disk_entries::isMissing(folder)) {
                look.refusal = DeviceService::vanishedFolderText(project, folder) + " Its " + what +
                               " cannot be opened. Put the folder back, or remove the project from the studio.";
            } else if (!file.empty() && ostrel::disk_entries::isMissing(file)) {
                look.refusal = "The file " + file + " is gone: the " + what + " of the project " + quotedName(project) +
                               " cannot be opened.";
            } else if (!kept) {
                look.prepared = NavigationService::prepareResource(*reading, resource);
            }
            return look;
        },
        [this, path](Look look) { take(path, std::move(look)); });
}

void DocumentOpener::take(const std::vector<std::string>& path, Look look) {
    if (wanted == path) {
        if (!look.refusal.empty()) {
            forget();
            ostrel::log << ostrel::ERROR << look.refusal << std::endl;
            uiBuilder.showMessage(MessageKind::Error, DeviceService::kVanishedFolderTitle, look.refusal);
        } else if (look.prepared || navigation.getTabCache().get(path) != nullptr) {
            settle();
            navigation.navigateToPrepared(path, look.prepared ? std::move(*look.prepared) : PreparedResource{});
        }
        // Otherwise the tab kept as the look was asked for has gone since: the file is looked at again.
    }
    askWanted();
}

void DocumentOpener::noteLater() {
    window.executeAfter(static_cast<int>(BesideWindow<Look>::kPatience.count()), lifetime, [this, asked = round] {
        if (asked == round && wanted) {
            const std::vector<std::string>& path = *wanted;
            ostrel::log << ostrel::WARNING << noteOf(path) << std::endl;
            noted = true;
            showNote();
        }
    });
}

std::string DocumentOpener::noteOf(const std::vector<std::string>& path) const {
    const std::string folder = projectService.getProject(path[1]).path.getUrl();
    return "The disk of " + folder + kStalledNote + "the " + documentWords(path) + " opens once it answers.";
}

void DocumentOpener::showNote() {
    navigation.showWaiting(*wanted, noteOf(*wanted));
}
