#include "app/tabs/ResourceTabController.h"

#include "app/NavigationService.h"
#include "app/saving/DocumentSaves.h"
#include "model/resources/Resource.h"
#include "model/resources/ResourceDTO.h"
#include "model/resources/ResourceKinds.h"
#include "project/ProjectService.h"
#include "project/RefusalText.h"
#include "ui/AssetManager.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "ui/tabs/ResourceTab.h"

namespace {

const char* const SAVE_TITLE = "Cannot save";
const char* const CLOSED = "Its tab is closed.";

} // namespace

ResourceTabController::ResourceTabController(ProjectService& projectService, NavigationService& navigation,
                                             UIGraphicsAccesoryBuilder& uiBuilder, DocumentSaves& saves)
    : projectService(projectService), navigation(navigation), uiBuilder(uiBuilder), saves(saves) {}

ResourceTabController::~ResourceTabController() {
    // Only then: a tab that holds nothing open may outlive the service (a test's, say).
    if (heldOpen) {
        projectService.openDocuments().remove(followedPath, *this);
    }
}

void ResourceTabController::followFile(std::vector<std::string> path, FileLooks::Look readFrom, AssetManager& gui,
                                       std::weak_ptr<Resource> document) {
    // A log keeps the file it opened, whatever happens at its name since (see the log tab).
    if (path.size() != 4 || path[2] == resource_kind::LOG || readFrom.path.empty()) {
        return;
    }
    followedPath = std::move(path);
    known = std::move(readFrom);
    assetManager = &gui;
    LookingThread& looking = projectService.lookingThread(followedPath[1]);
    looks = std::make_unique<BesideWindow<FileSeen>>(gui, looking);
    asks = std::make_unique<BesideWindow<FileSeen>>(gui, looking);
    rereads = std::make_unique<BesideWindow<PreparedResource>>(gui, looking);
    if (!document.expired()) {
        openDocument = std::move(document);
        projectService.openDocuments().add(followedPath, *this);
        heldOpen = true;
    }
}

void ResourceTabController::changeAndSave(Change change, Change undo, Saved saved) {
    const std::shared_ptr<Resource> document = openDocument.lock();
    if (!document || replacing) {
        // Being read anew from its file: the change is made on what the file holds, or not at all.
        saved("Cannot save " + quotedName(followedPath.empty() ? std::string() : followedPath.back()) +
              ": its tab is being read again from the file.");
        return;
    }
    change(*document);
    const std::string name = quotedName(followedPath.back());
    handSave(
        document, false,
        [document, undo = std::move(undo), saved = std::move(saved), name](const DocumentSaves::Answer& answer) {
            if (answer.saved) {
                saved({});
                return;
            }
            // The tab shows what the file holds; one another program changed is read anew once the tab is shown.
            undo(*document);
            saved(answer.givenUp || answer.refusal.empty()
                      ? "Cannot save " + name + ": an edit of it made before could not be saved."
                      : answer.refusal);
        },
        true);
}

void ResourceTabController::setTab(ResourceTab* newTab) {
    tab = newTab;
}

void ResourceTabController::saveResource(std::vector<std::string> path, std::shared_ptr<Resource> resource,
                                         SaveAnswer answered) {
    if (!resource) {
        uiBuilder.showMessage(MessageKind::Error, SAVE_TITLE,
                              "Cannot save " + quotedName(path.empty() ? std::string() : path.back()) +
                                  ": the tab holds no document to write.");
        answered(false);
        return;
    }
    handSave(
        std::move(resource), true,
        [answered = std::move(answered)](const DocumentSaves::Answer& answer) { answered(answer.saved); }, false);
}

void ResourceTabController::handSave(std::shared_ptr<Resource> document, bool tellRefusal, AnswerTaker answered,
                                     bool evenIfGone) {
    documentPath = document->path.segments;
    const bool followed = !followedPath.empty() && documentPath == followedPath;
    DocumentSaves::Request request;
    request.segments = documentPath;
    request.document = std::move(document);
    if (followed) {
        request.readFrom = known;
    }
    request.answered = [this, alive = lifetime.watch(), followed, tellRefusal, evenIfGone,
                        answered = std::move(answered)](const DocumentSaves::Answer& answer) {
        if (!alive.expired()) {
            takeSaveAnswer(followed, tellRefusal, answer, answered);
        } else if (evenIfGone) {
            answered(answer);
        }
    };
    request.overdue = [this, alive = lifetime.watch()](const std::string& projectFolder) {
        if (!alive.expired() && tab != nullptr && saves.pendingFor(documentPath)) {
            tab->showUnwrittenNote("The disk of " + projectFolder + kUnwrittenNote);
            noteShown = true;
        }
    };
    // A look at the file asked before this moment may find the tab's own write.
    ++savesHanded;
    saves.save(std::move(request));
}

void ResourceTabController::takeSaveAnswer(bool followed, bool tellRefusal, const DocumentSaves::Answer& answer,
                                           const AnswerTaker& answered) {
    if (answer.saved && followed) {
        known = answer.writtenAs;
    } else if (!answer.saved && !answer.givenUp && tellRefusal) {
        if (!followed) {
            refuseSave(answer.refusal);
        } else if (answer.now.path.empty()) {
            // Refused before anything was written: whether another program changed the file is told by a look
            // beside the window, once the saves before it have answered.
            whenSavesAnswered([this, refusal = answer.refusal] {
                lookBeside([this, refusal](bool, const FileSeen& seen) { takeRefusal(refusal, seen.held, seen.now); });
            });
        } else {
            takeRefusal(answer.refusal, answer.fileHeld, answer.now);
        }
    }
    const std::weak_ptr<void> alive = lifetime.watch();
    // The tab takes back an edit that was not written, at once.
    answered(answer);
    if (alive.expired() || saves.pendingFor(documentPath)) {
        return;
    }
    if (noteShown && tab != nullptr) {
        tab->showUnwrittenNote("");
    }
    noteShown = false;
    std::vector<std::function<void()>> waited = std::move(afterSaves);
    afterSaves.clear();
    for (std::function<void()>& go : waited) {
        if (alive.expired()) {
            return;
        }
        go();
    }
}

void ResourceTabController::takeRefusal(const std::string& refusal, bool fileHeld, const FileLooks::Look& now) {
    if (fileHeld) {
        refuseSave(refusal);
        return;
    }
    // Written over, the other program's change would be lost unseen: the edit is made again on the file as it is now.
    const bool removed = now.known && !now.stamp;
    uiBuilder.showMessage(MessageKind::Warning, SAVE_TITLE,
                          refusal + " " +
                              (removed ? CLOSED : "The tab now shows the file as it is: make the edit again there."));
    showAnew(now, true);
}

void ResourceTabController::whenSavesAnswered(std::function<void()> go) {
    if (saves.pendingFor(documentPath)) {
        afterSaves.push_back(std::move(go));
    } else {
        go();
    }
}

void ResourceTabController::tabShown(bool nowShown) {
    shown = nowShown;
    ++showRound;
    if (shown && assetManager != nullptr) {
        // Looked at once the tab stands, then every second.
        followLater(showRound, 0);
    }
}

void ResourceTabController::refuseSave(const std::string& refusal) {
    // Every tab takes a refused save back at once, so that it never shows what the file does not hold.
    uiBuilder.showMessage(MessageKind::Error, SAVE_TITLE,
                          refusal + " The change was undone: the tab shows what the file holds.");
}

void ResourceTabController::askDocumentCurrent(std::function<void(bool)> done) {
    if (replacing) {
        done(false);
        return;
    }
    // A window or a menu open on the tab may be acting on it: the tab is not replaced under it. Its edit, if it
    // makes one, meets the change when it is saved.
    if (followedPath.empty() || uiBuilder.inputHeldByWindow()) {
        done(true);
        return;
    }
    if (saves.pendingFor(followedPath)) {
        // What the tab knows of its file is what its last save leaves there: asked once that has answered.
        afterSaves.push_back([this, done = std::move(done)]() mutable { askDocumentCurrent(std::move(done)); });
        return;
    }
    lookBeside([this, done = std::move(done)](bool stillAsked, const FileSeen& seen) mutable {
        if (replacing) {
            done(false);
            return;
        }
        if (!stillAsked) {
            askDocumentCurrent(std::move(done)); // saved meanwhile: the file is looked at again
            return;
        }
        if (seen.held) {
            known = seen.confirmed;
            done(true);
            return;
        }
        if (uiBuilder.inputHeldByWindow()) {
            done(true);
            return;
        }
        showAnew(seen.now, false);
        done(false);
    });
}

std::function<ResourceTabController::FileSeen()> ResourceTabController::lookAtFollowed() const {
    // The look and, where the stamp alone cannot tell, the reading of the bytes. What it looks at is copied out here:
    // the studio may let the service go while the disk keeps the look waiting.
    return [file = projectService.resourceFileOf(followedPath), asked = known] {
        FileSeen seen{asked, file.empty() ? FileLooks::Look{} : FileLooks::lookAt(file), false};
        seen.held = seen.now.path.empty() || seen.confirmed.confirm(seen.now);
        return seen;
    };
}

void ResourceTabController::lookBeside(LookTaker take) {
    // A look under way may have been made before the action that asks: that action waits for the next one.
    if (asks->pending()) {
        nextTakers.push_back(std::move(take));
        return;
    }
    lookTakers.push_back(std::move(take));
    askLook();
}

void ResourceTabController::askLook() {
    asks->ask(lookAtFollowed(), [this, asked = known, handed = savesHanded](const FileSeen& seen) {
        const bool stillAsked = asked == known && handed == savesHanded;
        std::vector<LookTaker> answered = std::move(lookTakers);
        lookTakers = std::move(nextTakers);
        nextTakers.clear();
        if (!lookTakers.empty()) {
            askLook();
        }
        // A taker may have the tab, and this controller with it, let go.
        const std::weak_ptr<void> alive = lifetime.watch();
        for (LookTaker& take : answered) {
            if (alive.expired()) {
                return;
            }
            take(stillAsked, seen);
        }
    });
}

void ResourceTabController::followLater(std::uint64_t round, int milliseconds) {
    assetManager->executeAfter(milliseconds, lifetime.watch(), [this, round] {
        if (round != showRound || !shown || replacing) {
            return;
        }
        // A look still under way (a disk that stalls) is not asked for again; nor one while the tab's own saves
        // wait, which leave the file as the tab knows it once they have answered.
        if (!saves.pendingFor(followedPath)) {
            looks->ask(lookAtFollowed(), [this, round, asked = known, handed = savesHanded](const FileSeen& seen) {
                takeLook(round, asked == known && handed == savesHanded, seen);
            });
        }
        followLater(round, kFollowMilliseconds);
    });
}

void ResourceTabController::takeLook(std::uint64_t round, bool stillAsked, const FileSeen& seen) {
    if (round != showRound || !shown || replacing || !stillAsked) {
        return;
    }
    if (seen.held) {
        known = seen.confirmed; // settled once its bytes were found the same past the disk's clock tick
        return;
    }
    // A window or a menu open on the tab may be acting on it: the tab is not replaced under it. Its edit, if it makes
    // one, meets the change when it is saved.
    if (uiBuilder.inputHeldByWindow()) {
        return;
    }
    showAnew(seen.now, false);
}

void ResourceTabController::showAnew(const FileLooks::Look& now, bool told) {
    if (replacing) {
        return;
    }
    replacing = true;
    const bool removed = now.known && !now.stamp;
    if (!told) {
        // A stream of changes (another program writing the file again and again) is told once; a save refused meets
        // the user's own edit, and is always told.
        const bool quiet = navigation.getChangeTelling().changeSeen(now.path, *assetManager);
        if (removed) {
            uiBuilder.showMessage(MessageKind::Warning, kRemovedTitle,
                                  now.path + " was removed by another program. " + CLOSED);
        } else if (quiet) {
            uiBuilder.showMessage(MessageKind::Information, kChangedTitle,
                                  now.path + " was changed by another program. Its tab now shows the file as it "
                                             "is; what was done in the tab before can no longer be undone.");
        }
    }
    assetManager->executeAfter(0, lifetime.watch(), [this, removed] {
        // Kept until the event loop's next turn, whatever happens here: this controller belongs to the tab.
        const bool wasShown = shown;
        navigation.getTabCache().removeByPrefix(followedPath);
        if (!wasShown) {
            return; // read afresh the next time it is opened
        }
        if (!removed && projectService.resourceExists(followedPath)) {
            // This tab stays until the new one shows the file, read beside the window: the board is never left blank
            // meanwhile. A new tab not drawn within the patience (its project's disk does not answer) shows all the
            // same, with its note.
            rereads->ask(
                [reading = projectService.reading(), resource = projectService.resourceToOpen(followedPath)] {
                    return NavigationService::prepareResource(*reading, resource);
                },
                [this](PreparedResource prepared) {
                    assetManager->executeAfter(static_cast<int>(BesideWindow<FileSeen>::kPatience.count()),
                                               lifetime.watch(),
                                               navigation.replaceWhenDrawn(followedPath, std::move(prepared)));
                });
        } else {
            navigation.navigateToPath({followedPath.begin(), followedPath.end() - 1});
        }
    });
}

std::shared_ptr<const ProjectSpec> ResourceTabController::getProjectSpec(std::vector<std::string> path) {
    return projectService.getProjectSpec(path);
}

void ResourceTabController::requestProjectSpec(std::vector<std::string> path, AssetManager& gui, SpecCompletion done) {
    std::unique_ptr<ProjectSpecReader>& reader = specReaders[path];
    if (!reader) {
        reader = std::make_unique<ProjectSpecReader>(gui, projectService, std::move(path));
    }
    reader->request(std::move(done));
}

void ResourceTabController::reopenResource(std::vector<std::string> path) {
    // The tab asking is let go once its own call has returned (the cache's releaser holds it until then).
    navigation.getTabCache().removeByPrefix(path);
    browseToResource(std::move(path));
}

void ResourceTabController::browseToResource(std::vector<std::string> path) {
    if (projectService.resourceExists(path)) {
        navigation.navigateToPath(path);
    }
}
