/*
 * Carries the user's new, copied, renamed and removed resources, and a finished recording, from
 * the disk to the registry, the explorer and the tabs. Each request is queued with
 * ProjectOperations::run: its start part checks the registry on the window's thread and gives a
 * disk job, and its end part registers and shows the outcome once the disk has succeeded. Disk
 * jobs hold copies and the shared reading, never the controller. The queued parts outlive the call
 * that asked for them, so each checks a lifetime watch before touching a member. A refusal changes
 * nothing in the registry, the explorer or the tabs and is told in a message.
 */
#include "app/loading/ResourceLoadController.h"

#include <memory>
#include <optional>
#include <utility>

#include "app/NavigationService.h"
#include "app/loading/ProjectOperations.h"
#include "core/Logger.h"
#include "core/PathSegmentName.h"
#include "model/resources/ResourceKinds.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "project/RefusalText.h"
#include "project/ResourceFileJobs.h"
#include "ui/AssetManager.h"
#include "ui/ExplorerPresenter.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

namespace {

using Ending = ProjectOperations::Ending;

// A resource's path has exactly four segments: "projects", the project, the kind and the name. The
// operations index path[1] to path[3] on the strength of this check, so it comes first in each of
// them.
bool isResourcePath(const std::vector<std::string>& path) {
    return path.size() == 4 && path[0] == "projects";
}

// Works on its own copy, so the caller keeps the old path beside the new one. The path must not be
// empty.
std::vector<std::string> withName(std::vector<std::string> path, const std::string& name) {
    path.back() = name;
    return path;
}

// As the user reads it: the circuit "main".
std::string resourceWords(const std::vector<std::string>& path) {
    return resource_kind::wordOf(path[2]) + " " + quotedName(path[3]);
}

// Whether the tab shown is the row's, or one below it.
bool shownAt(NavigationService& navigation, const std::vector<std::string>& row) {
    // The size is compared first because std::equal reads as many segments of the shown path as
    // the row has. For a row of four segments, a shown path of five that starts with them matches,
    // while the kind folder's path of three does not.
    const std::vector<std::string>& shown = navigation.getCurrentPath();
    return shown.size() >= row.size() && std::equal(row.begin(), row.end(), shown.begin());
}

// What a rename's disk part did, and the renamed file prepared for its tab.
struct Renamed {
    Refusal refusal;
    // Stays empty when the move was refused, as there is no file under the new name to read.
    std::optional<PreparedResource> prepared;
};

const char* const CREATE_TITLE = "Cannot create";
const char* const DUPLICATE_TITLE = "Cannot duplicate";
const char* const RENAME_TITLE = "Cannot rename";
const char* const REMOVE_TITLE = "Cannot remove";

} // namespace

ResourceLoadController::ResourceLoadController(AssetManager& assetManager, NavigationService& navigation,
                                               ExplorerPresenter& explorer, ProjectService& projectService,
                                               ProjectOperations& operations, UIGraphicsAccesoryBuilder& uiBuilder)
    : assetManager(assetManager), navigation(navigation), explorer(explorer), projectService(projectService),
      operations(operations), uiBuilder(uiBuilder) {}

// Parts still queued find their watch expired after this and end without registering or showing
// anything; a disk job already running needs nothing of the controller.
ResourceLoadController::~ResourceLoadController() = default;

// Answers at once, outside the queue of operations, and reserves nothing: a creation asked for
// later settles its own name, which is why takeMade goes by the path in the answer.
std::string ResourceLoadController::getValidName(std::vector<std::string> folder, std::string base) {
    folder.push_back(base);
    Refusal ignored;
    const std::optional<resource_file_jobs::NewResource> wanted = projectService.newResource(folder, true, ignored);
    // A path of no open project: nothing holds a name there.
    return wanted ? resource_file_jobs::freeName(wanted->segments, wanted->root, wanted->registered) : base;
}

// Gives the new resource's path only if the operation has ended by the time run returns;
// otherwise, and after a refusal, the path is empty. The end part may run after this call has
// returned, so it writes to a shared vector rather than to a local one.
std::vector<std::string> ResourceLoadController::createAndNameResource(std::vector<std::string> folder,
                                                                       std::string base) {
    if (folder.size() != 3) {
        return {};
    }
    // Copied, since the note still needs the folder: the resource has no page of its own yet, so
    // the kind folder's page shows the wait.
    std::vector<std::string> path = folder;
    path.push_back(std::move(base));
    auto made = std::make_shared<std::vector<std::string>>();
    const ProjectOperations::Note note{folder, projectFolder(folder[1]),
                                       "a new " + resource_kind::wordOf(folder[2]) + " is made once it answers."};
    operations.run<Made>(
        path[1],
        [this, alive = lifetime.watch(), path, note]() -> std::optional<ProjectOperations::Step<Made>> {
            if (alive.expired()) {
                return std::nullopt;
            }
            return newResource(path, note, CREATE_TITLE, true);
        },
        [this, alive = lifetime.watch(), made](Made answer, Ending ending) {
            if (!alive.expired()) {
                takeMade(std::move(answer), ending, CREATE_TITLE, made.get());
            }
        });
    return *made;
}

void ResourceLoadController::duplicateResource(std::vector<std::string> path) {
    if (!isResourcePath(path)) {
        return;
    }
    const ProjectOperations::Note note{path, projectFolder(path[1]),
                                       "the copy of the " + resourceWords(path) + " is made once it answers."};
    operations.run<Made>(
        path[1],
        [this, alive = lifetime.watch(), path, note]() -> std::optional<ProjectOperations::Step<Made>> {
            if (alive.expired()) {
                return std::nullopt;
            }
            // Asked once the earlier operations have ended, not when the user asked: a rename or
            // removal queued before this one has already changed what the registry tells of the
            // original.
            std::optional<resource_file_jobs::Copy> original = projectService.copyOf(path);
            if (!original) {
                // Nothing to copy from: the copy starts as the kind's empty document.
                return newResource(path, note, DUPLICATE_TITLE, false);
            }
            // The copy is made before it is registered, so that a failed copy leaves no registered resource without
            // its file (and a log, which has no empty document, can be duplicated too).
            auto copy = [original = std::move(*original), reading = projectService.reading()] {
                // No tab is prepared, so takeMade adds the copy's row and leaves the user on their
                // page. The original's name goes along for the message shown if the copy cannot be
                // registered.
                return Made{resource_file_jobs::copy(reading->resources(), original), original.root, std::nullopt,
                            original.segments[3]};
            };
            return ProjectOperations::Step<Made>{std::move(copy), note};
        },
        [this, alive = lifetime.watch()](Made copied, Ending ending) {
            if (!alive.expired()) {
                takeMade(std::move(copied), ending, DUPLICATE_TITLE, nullptr);
            }
        });
}

// The start part shared by a creation and by a duplicate without an original. It runs on the
// window's thread, and giving no step ends the operation there, after the refusal has been told.
// With `shown`, the disk job also reads the new file for its tab.
std::optional<ProjectOperations::Step<ResourceLoadController::Made>>
ResourceLoadController::newResource(const std::vector<std::string>& path, const ProjectOperations::Note& note,
                                    const char* title, bool shown) {
    Refusal refused;
    std::optional<resource_file_jobs::NewResource> wanted = projectService.newResource(path, true, refused);
    if (!wanted) {
        // Nothing was registered: a row or tab would show a resource that does not exist.
        tell(title, refused);
        return std::nullopt;
    }
    // Copied out before `wanted` is moved into the job, and kept apart inside it as well, because
    // create consumes `wanted` while the answer still needs the root.
    const std::string root = wanted->root;
    return ProjectOperations::Step<Made>{
        // Shares what it writes and reads with: the studio may let the service go while the disk keeps it waiting.
        [wanted = std::move(*wanted), root, shown, reading = projectService.reading()]() mutable {
            Made made{resource_file_jobs::create(reading->resources(), std::move(wanted)), root, std::nullopt, {}};
            // Read here, beside the window, so that opening the tab later does not wait for the
            // disk. The segments come from create's answer, not from the path asked for, as the
            // name made is the one to open.
            if (shown && !made.made.refusal.refused()) {
                const std::vector<std::string>& segments = made.made.segments;
                made.prepared = NavigationService::prepareResource(
                    *reading,
                    {segments, ResourcePath(segments, root, resource_kind::extensionOf(segments[2])), nullptr});
            }
            return made;
        },
        note};
}

// The end part of a creation or a copy. The registry comes first, then the explorer's row, then
// the tab, so that no row or tab appears for a resource the registry did not take. `made` may be
// null when no caller wants the path.
void ResourceLoadController::takeMade(Made answer, Ending ending, const char* title, std::vector<std::string>* made) {
    if (answer.made.refusal.refused()) {
        tell(title, answer.made.refusal);
        return;
    }
    // Refers into `answer`, and stays good after the prepared file is moved out below, since that
    // leaves the segments alone.
    const std::vector<std::string>& path = answer.made.segments;
    if (!projectService.registerMade(path, answer.root)) {
        // Only a real copy carries its original's name; a new resource, or a duplicate begun from
        // an empty document, ends here without a message.
        if (!answer.original.empty()) {
            refuse(title, "Cannot duplicate " + quotedName(answer.original) + ": the copy " +
                              ResourcePath(path, answer.root, resource_kind::extensionOf(path[2])).getUrl() +
                              " was written but could not be opened.");
        }
        return;
    }
    explorer.addResource(path);
    // A user who left the waiting page gets the new row but is not pulled to its tab.
    if (answer.prepared && !ending.elsewhere) {
        navigation.showPrepared(path, std::move(*answer.prepared));
    }
    if (made != nullptr) {
        *made = path;
    }
}

// Nothing is checked or changed within this call: the timer runs renameNow later with its own
// copies of the path and name, and not at all once the controller is gone.
void ResourceLoadController::renameResource(std::vector<std::string> path, std::string name) {
    assetManager.executeAfter(1, lifetime,
                              [this, path = std::move(path), name = std::move(name)]() { renameNow(path, name); });
}

void ResourceLoadController::removeResource(std::vector<std::string> path) {
    assetManager.executeAfter(1, lifetime, [this, path = std::move(path)]() { removeNow(path); });
}

void ResourceLoadController::renameNow(const std::vector<std::string>& path, const std::string& name) {
    // The path is checked first, so that back() is never called on an empty one. Renaming to the
    // same name ends silently.
    if (!isResourcePath(path) || name == path.back()) {
        return;
    }
    // The name becomes a file name and a tree segment: one that names another place is refused outright, also for
    // a row that the registry does not know.
    if (!isValidPathSegmentName(name)) {
        refuse(RENAME_TITLE, "Cannot rename " + quotedName(path.back()) + " to " + quotedName(name) + ": " +
                                 std::string(PATH_SEGMENT_NAME_RULE) + ".");
        return;
    }
    const std::vector<std::string> renamed = withName(path, name);
    // The row follows the rename, and the tab of the new name opens, unless the user has gone elsewhere meanwhile.
    const auto follow = [this, path, name, renamed](std::optional<PreparedResource> prepared, Ending ending) {
        explorer.renameNode(path, name);
        // Compared with the old path, and asked before the tabs go and the navigation moves on.
        const bool onRow = shownAt(navigation, path);
        navigation.getTabCache().removeByPrefix(path);
        // The user is left alone only if they went elsewhere and are not on the row now. With
        // `elsewhere` set but the old resource's tab showing again, the new name opens, because
        // the tab they look at has just been dropped.
        if (ending.elsewhere && !onRow) {
            return;
        }
        if (prepared) {
            navigation.showPrepared(renamed, std::move(*prepared));
        } else {
            navigation.navigateToPath(renamed);
        }
    };
    const ProjectOperations::Note note{path, projectFolder(path[1]),
                                       "the " + resourceWords(path) + " is renamed " + quotedName(name) +
                                           " once it answers."};
    operations.run<Renamed>(
        path[1],
        [this, alive = lifetime.watch(), path, name, renamed, note,
         follow]() -> std::optional<ProjectOperations::Step<Renamed>> {
            if (alive.expired()) {
                return std::nullopt;
            }
            // Checked at the operation's turn, as one queued earlier may have removed or renamed
            // the resource.
            if (!projectService.resourceExists(path)) {
                follow(std::nullopt, Ending{}); // a row the registry does not know: its row and tabs alone
                return std::nullopt;
            }
            Refusal refused;
            const std::optional<resource_file_jobs::Move> move = projectService.renaming(path, name, refused);
            if (!move) {
                tell(RENAME_TITLE, refused);
                return std::nullopt;
            }
            // The new place is worked out here because the job may not ask the registry, which
            // belongs to the window's thread. The file is read under its new name only after the
            // move has succeeded.
            return ProjectOperations::Step<Renamed>{
                [move = *move, renamed, place = projectService.placeOf(renamed), reading = projectService.reading()] {
                    Renamed answer{resource_file_jobs::move(move), {}};
                    if (!answer.refusal.refused()) {
                        answer.prepared = NavigationService::prepareResource(*reading, {renamed, place, nullptr});
                    }
                    return answer;
                },
                note};
        },
        [this, alive = lifetime.watch(), path, name, follow](Renamed answer, Ending ending) {
            if (alive.expired()) {
                return;
            }
            if (answer.refusal.refused()) {
                tell(RENAME_TITLE, answer.refusal);
                return;
            }
            // Registered before the tab opens, so that navigation finds the new name in the
            // registry. A refused move returns above with the registry, the row and the tabs as
            // they were.
            projectService.registerRename(path, name);
            follow(std::move(answer.prepared), ending);
        });
}

void ResourceLoadController::removeNow(const std::vector<std::string>& path) {
    if (!isResourcePath(path)) {
        return;
    }
    // The row and the tabs go, and the project's tab shows, unless the user has gone elsewhere meanwhile.
    const auto follow = [this, path](Ending ending) {
        explorer.removeNode(path);
        const bool onRow = shownAt(navigation, path);
        navigation.getTabCache().removeByPrefix(path);
        if (!ending.elsewhere || onRow) {
            // Drops the last segment alone: from "projects", P, a kind and a name, the kind's
            // folder in P is shown.
            navigation.navigateToPath(std::vector<std::string>(path.begin(), path.end() - 1));
        }
    };
    const ProjectOperations::Note note{path, projectFolder(path[1]),
                                       "the " + resourceWords(path) + " is removed once it answers."};
    operations.run<Refusal>(
        path[1],
        [this, alive = lifetime.watch(), path, note, follow]() -> std::optional<ProjectOperations::Step<Refusal>> {
            if (alive.expired()) {
                return std::nullopt;
            }
            const std::string file = projectService.registeredFile(path);
            if (file.empty()) {
                follow(Ending{}); // a row the registry does not know: its row and tabs alone
                return std::nullopt;
            }
            return ProjectOperations::Step<Refusal>{
                [file, name = path.back()] { return resource_file_jobs::remove(file, name); }, note};
        },
        [this, alive = lifetime.watch(), path, follow](Refusal refused, Ending ending) {
            if (alive.expired()) {
                return;
            }
            if (refused.refused()) {
                tell(REMOVE_TITLE, refused);
                return;
            }
            // Forgotten only after the file's removal was not refused, and before the folder's
            // page opens, so that the page is shown from a registry without the resource.
            projectService.forgetResource(path);
            follow(ending);
        });
}

// Registers a recorded file if it is on the disk. It waits its turn like the user's operations but
// navigates nowhere, so the ending is ignored, and its empty note has no page to show on.
void ResourceLoadController::registerRecording(std::vector<std::string> path) {
    if (!isResourcePath(path)) {
        return;
    }
    operations.run<bool>(
        path[1],
        [this, alive = lifetime.watch(), path]() -> std::optional<ProjectOperations::Step<bool>> {
            if (alive.expired()) {
                return std::nullopt;
            }
            const ResourcePath place = projectService.placeOf(path);
            // With the resource registered already, or no file to look for, there is nothing to
            // ask the disk.
            if (projectService.resourceExists(path) || place.getUrl().empty()) {
                // A cached tab may show what the log held before this run.
                navigation.getTabCache().removeByPrefix(path);
                return std::nullopt;
            }
            return ProjectOperations::Step<bool>{[file = place.getUrl()] { return resource_file_jobs::present(file); },
                                                 {}};
        },
        [this, alive = lifetime.watch(), path](bool present, Ending) {
            if (alive.expired()) {
                return;
            }
            if (present && projectService.registerMade(path, projectService.placeOf(path).root)) {
                explorer.addResource(path);
            }
            // Dropped whether or not the file was found or registered, so that the next visit
            // builds the tab anew.
            navigation.getTabCache().removeByPrefix(path);
        });
}

void ResourceLoadController::refuse(const std::string& title, const std::string& text) {
    tell(title, Refusal{text});
}

void ResourceLoadController::tell(const std::string& title, const Refusal& refused) {
    std::string text;
    refused.tell(&text);
    uiBuilder.showMessage(MessageKind::Error, title, text);
}

// Names the disk in a note. It is asked for when the operation is requested, before its turn
// comes, so the note keeps the folder as it was then.
std::string ResourceLoadController::projectFolder(const std::string& project) const {
    return projectService.openFolderOf(project);
}
