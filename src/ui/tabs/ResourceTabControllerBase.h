#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ProjectSpec.h"

class AssetManager;
class Resource;
class ResourceTab;

// What a resource tab and the editors inside it call: save the document, read the project's spec, open
// another resource.
class ResourceTabControllerBase {
public:
    virtual ~ResourceTabControllerBase() = default;
    virtual void setTab(ResourceTab* tab) = 0;
    // Told once a save has answered, on the GUI thread: true when the document is on disk as given; false when it is
    // not, the file keeping what it held: a refusal, which the user has been told, or an edit given up unwritten with
    // a refused one asked before it.
    using SaveAnswer = std::function<void(bool saved)>;
    // Saves the document without keeping the GUI thread waiting for its disk (a disk may stall): the edit stands at
    // once and is written beside the window, a document's saves in the order they were asked. `answered` is told
    // within this call only where nothing had to wait for the disk, else later; never once the controller is gone. The
    // caller takes an edit that was not written back, so that the tab shows what the file holds.
    virtual void saveResource(std::vector<std::string> path, std::shared_ptr<Resource> resource,
                              SaveAnswer answered) = 0;
    // Told when the tab is shown (true) and hidden (false): while it is shown, the tab follows its file.
    virtual void tabShown(bool /*shown*/) {}
    // Answers whether the file still holds what the tab shows, on the GUI thread: the file is looked at beside it (a
    // disk may stall), so the answer may come later, never once the controller is gone. When it does not hold it
    // (another program changed or removed it), the tab is shown anew from the file, the user is told, and false is
    // answered: what the caller was about to do with what the tab showed is not to be done.
    virtual void askDocumentCurrent(std::function<void(bool current)> done) { done(true); }
    // Takes a project's spec on the GUI thread; never null.
    using SpecCompletion = std::function<void(std::shared_ptr<const ProjectSpec>)>;

    // The project's spec, read on the calling thread if it is not at hand: waits for any read of it under way.
    virtual std::shared_ptr<const ProjectSpec> getProjectSpec(std::vector<std::string> path) = 0;
    // The project's spec without keeping the GUI thread waiting while the project's circuits are read or its files
    // looked at (a disk may stall): handed to `done` within this call only where it is at hand and nothing had to
    // wait, else later, on the GUI thread, through `gui`'s timer; never once the controller is gone. A request made
    // after a file changed gets a spec that sees the change. This default reads within the call.
    virtual void requestProjectSpec(std::vector<std::string> path, AssetManager& /*gui*/, SpecCompletion done) {
        done(getProjectSpec(std::move(path)));
    }
    virtual void browseToResource(std::vector<std::string> path) = 0;
    // Reads the resource again from its file and shows it anew: the tab it had, as it stood, is let go.
    virtual void reopenResource(std::vector<std::string> path) { browseToResource(std::move(path)); }
};
