#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/BesideWindow.h"
#include "app/NavigationService.h"
#include "app/loading/ProjectSpecReader.h"
#include "app/saving/DocumentSaves.h"
#include "core/LifetimeGuard.h"
#include "core/files/FileLooks.h"
#include "project/OpenDocuments.h"
#include "ui/tabs/ResourceTabControllerBase.h"

class AssetManager;
class ProjectService;
class UIGraphicsAccesoryBuilder;

// Serves every resource tab through the project service and the navigation.
//
// Other programs change the project's files while the studio runs (version control, an editor, a sync tool). A tab
// whose file is followed (see followFile) shows the file as it is: before it is used its file is looked at (its status
// only), and each time it is shown and every second while it is shown, beside the window (see BesideWindow); once the
// file no longer holds what the tab read, the tab is shown anew from it and the user is told (once while another
// program goes on writing it). Its saves never write
// over such a change: a save of what the tab read is refused, told, and the tab shown anew, so that the edit can be
// made again on the file as it is.
//
// Its saves are written beside the window (see DocumentSaves): while one has not answered for BesideWindow's patience,
// the tab says that its project's disk does not answer, until it has. The tab's own saves are never taken for another
// program's change: while they wait, its file is not looked at.
//
// A followed tab's document is held open (see OpenDocuments): a change the studio makes to its file from elsewhere is
// made to the document and saved as the tab's edits are, after those asked before, so that the tab goes on from the
// file as written.
class ResourceTabController : public ResourceTabControllerBase, public OpenDocument {
public:
    // How often a shown tab looks at its file.
    static constexpr int kFollowMilliseconds = 1000;
    static constexpr const char* kChangedTitle = "Changed by another program";
    static constexpr const char* kRemovedTitle = "Removed by another program";

    // After the project folder's path, in the tab's note while its saves wait for a disk that does not answer.
    static constexpr const char* kUnwrittenNote = " does not answer: the edits made here are written once it answers.";

    // The saves must outlive the controller.
    ResourceTabController(ProjectService& projectService, NavigationService& navigation,
                          UIGraphicsAccesoryBuilder& uiBuilder, DocumentSaves& saves);
    // No longer holds its document open.
    ~ResourceTabController() override;

    ResourceTabController(const ResourceTabController&) = delete;
    ResourceTabController& operator=(const ResourceTabController&) = delete;

    // The resource the tab shows, and its file as it was read for the tab (see ResourceDTO::readFrom); the file is
    // looked at on `gui`'s timer. Until this is called, nothing is followed and saves write whatever the file holds.
    // With the tab's `document`, the document is held open for the studio's changes (see changeAndSave).
    void followFile(std::vector<std::string> path, FileLooks::Look readFrom, AssetManager& gui,
                    std::weak_ptr<Resource> document = {});
    // Changes the tab's document and saves it as its edits are saved; tells the user nothing itself. `saved` is told
    // once the save has answered, on the window's thread, even where the tab has gone meanwhile.
    void changeAndSave(Change change, Change undo, Saved saved) override;

    void setTab(ResourceTab* tab) override;
    // Saves the document under the path it carries itself; `path` only names a missing document. A failed save
    // leaves the file as it was and is shown to the user, once it has answered, as an error that names the file and
    // the cause, and says that the change was undone: every tab takes back an edit whose save failed.
    void saveResource(std::vector<std::string> path, std::shared_ptr<Resource> resource, SaveAnswer answered) override;
    void tabShown(bool shown) override;
    // Answered once a look beside the window has told, unless nothing is followed or a window holds the input.
    void askDocumentCurrent(std::function<void(bool)> done) override;
    std::shared_ptr<const ProjectSpec> getProjectSpec(std::vector<std::string> path) override;
    // Reads a spec that is not cached on a worker (see ProjectSpecReader); the read is cancelled when the controller
    // goes, with its tab, and its worker, never waited for, ends by itself.
    void requestProjectSpec(std::vector<std::string> path, AssetManager& gui, SpecCompletion done) override;
    // Opens the resource's tab when it is registered; does nothing otherwise.
    void browseToResource(std::vector<std::string> path) override;
    // Drops the resource's tab from the tabs kept, then opens the resource as for browseToResource.
    void reopenResource(std::vector<std::string> path) override;

private:
    // One look beside the window, then the next a second later, for as long as this round of showing lasts.
    void followLater(std::uint64_t round, int milliseconds);
    // Takes in what a look beside the window found, unless it is no longer asked for: the round of showing is over,
    // or the tab read or saved the file since the look was asked for (the next look tells).
    // What a look beside the window found: the file's look now, and whether it still holds what the tab knows
    // (`confirmed`: what the tab knows, settled by that look).
    struct FileSeen {
        FileLooks::Look confirmed;
        FileLooks::Look now;
        bool held = false;
    };
    void takeLook(std::uint64_t round, bool stillAsked, const FileSeen& seen);
    // The look at the followed file, to run beside the window: its status, and its bytes where that cannot tell.
    std::function<FileSeen()> lookAtFollowed() const;
    // Takes what a look found; `stillAsked` unless the tab read or saved the file since the look was asked.
    using LookTaker = std::function<void(bool stillAsked, const FileSeen& seen)>;
    // Has the followed file looked at beside the window for an action of the user's, `take` taking what it found on
    // the window's thread: a look asked after the call, never one already under way.
    void lookBeside(LookTaker take);
    void askLook();
    // Tells the user why a save was refused, and that the tab took the edit back.
    void refuseSave(const std::string& refusal);
    using AnswerTaker = std::function<void(const DocumentSaves::Answer&)>;
    // Hands the document's save beside the window (see DocumentSaves); the followed document's against the file as
    // the tab knows it, which becomes the file as saved. `answered` takes the answer after the controller: only while
    // the controller lives, unless `evenIfGone`. `tellRefusal`: the controller tells the user why a save was refused.
    void handSave(std::shared_ptr<Resource> document, bool tellRefusal, AnswerTaker answered, bool evenIfGone);
    void takeSaveAnswer(bool followed, bool tellRefusal, const DocumentSaves::Answer& answer,
                        const AnswerTaker& answered);
    // A refused save of the followed file: told, and, where the file no longer holds what the tab read, the tab is
    // shown anew from it.
    void takeRefusal(const std::string& refusal, bool fileHeld, const FileLooks::Look& now);
    // Runs `go` once no save of the tab's document waits any more: at once when none does.
    void whenSavesAnswered(std::function<void()> go);
    // Replaces the tab by one showing the file as it is now, on the event loop's next turn (the tab may be inside one
    // of its own handlers), once the new one is drawn. `told`: the caller has told why; otherwise the change is told
    // unless another to the file was seen within the quiet while (see ChangeTelling).
    void showAnew(const FileLooks::Look& now, bool told);

    ResourceTab* tab = nullptr;
    ProjectService& projectService;
    NavigationService& navigation;
    UIGraphicsAccesoryBuilder& uiBuilder;
    DocumentSaves& saves;
    // The document the tab saved last: the followed one, once it is followed.
    std::vector<std::string> documentPath;
    // Moves on with each save handed over: a look asked before may find the tab's own write.
    std::uint64_t savesHanded = 0;
    // Whether the tab says that its saves wait.
    bool noteShown = false;
    // What waits for the tab's saves to answer.
    std::vector<std::function<void()>> afterSaves;
    // The timer of the followed file's looks; null while nothing is followed.
    AssetManager* assetManager = nullptr;
    std::vector<std::string> followedPath;
    // The document held open for the studio's changes; empty when none is.
    std::weak_ptr<Resource> openDocument;
    bool heldOpen = false;
    // The file as the tab last read or saved it (the saved file's own status, and its bytes while its status cannot
    // tell a later write of the same length: see FileLooks::Look::stillHeld); no path while nothing is followed.
    FileLooks::Look known;
    bool shown = false;
    // Moves on each time the tab is shown or hidden, ending the looks of the last showing.
    std::uint64_t showRound = 0;
    // The tab is being replaced: nothing more is looked at or told.
    bool replacing = false;
    // The followed file's looks beside the window; made once the file is followed.
    std::unique_ptr<BesideWindow<FileSeen>> looks;
    // The looks that actions of the user's wait for (see lookBeside): those the look under way answers, and those
    // that wait for the next one.
    std::unique_ptr<BesideWindow<FileSeen>> asks;
    // The followed file read anew beside the window for the tab that takes this one's place (see showAnew).
    std::unique_ptr<BesideWindow<PreparedResource>> rereads;
    std::vector<LookTaker> lookTakers;
    std::vector<LookTaker> nextTakers;
    // One per project path asked for; before the guard, so that no read outlives what it reports to.
    std::map<std::vector<std::string>, std::unique_ptr<ProjectSpecReader>> specReaders;
    // Last: a look still pending finds the controller gone.
    LifetimeGuard lifetime;
};
