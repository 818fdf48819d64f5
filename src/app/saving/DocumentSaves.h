#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/LifetimeGuard.h"
#include "core/files/FileLooks.h"
#include "project/DocumentWrite.h"

class AssetManager;
class ProjectService;
class Resource;

// The saves of the open projects' documents, written beside the window's thread: a disk that stalls (a network share
// that stops answering) never holds the window, nor with it a running unit's dashboards, scope and Stop. The window
// makes what a write needs from memory alone (see ProjectService::prepareSave) and hands it to the looking thread of
// the document's project (see LookingThread); the answer comes back to the window's thread, which looks for it on its
// timer, as BesideWindow does.
//
// A document's saves are written in the order they were asked, each finding on disk what the one before it left, the
// first what the document was read from: a change another program made meanwhile is refused, as ever, at the last
// moment. Once one is refused, those asked after it are given up unwritten: their asker takes the refused edit back,
// and the later ones with it.
//
// A write shares or copies all it uses and touches nothing of this object's nor of the service: it writes with the
// projects' reading, which it shares (see ProjectReading); the studio may quit, or a tab close, while it waits on a
// stalled disk. Destroying this object drops the answers still due. The window's thread only.
class DocumentSaves {
public:
    struct Answer {
        bool saved = false;
        // Not written, and nothing to tell: an earlier save of the document was refused, and what was asked after it
        // went with it.
        bool givenUp = false;
        // Why the save was refused, for the user.
        std::string refusal;
        // For a refused save of a document read from its file: whether the file still holds what the document was
        // read from, and the file as a look after the refusal found it (see document_write::Outcome).
        bool fileHeld = true;
        FileLooks::Look now;
        // The file as the write left it; no path unless saved.
        FileLooks::Look writtenAs;
    };

    struct Request {
        // The resource ("projects", P, kind, NAME) and its document, whose bytes are made within `save`.
        std::vector<std::string> segments;
        std::shared_ptr<Resource> document;
        // What the document was read from, as its tab knows it; no path for the document's own origin (see
        // ProjectService::prepareSave). Taken by a save that finds none of the document's waiting: a later one must
        // find what the one before it leaves.
        FileLooks::Look readFrom;
        // Told once, on the window's thread: within `save` where nothing had to wait for the disk (a refusal found
        // without it, a write run where it is asked, see LookingThread::runInline), else later.
        std::function<void(const Answer&)> answered;
        // Told at most once, on the window's thread, with the project's folder, once the save has waited for
        // BesideWindow's patience without an answer.
        std::function<void(const std::string& projectFolder)> overdue;
    };

    // A document whose edits are not on disk yet, and the folder of its project, whose disk they wait for.
    struct Waiting {
        std::vector<std::string> segments;
        std::string projectFolder;
    };

    // Both must outlive this object.
    DocumentSaves(ProjectService& projectService, AssetManager& window);
    ~DocumentSaves();

    DocumentSaves(const DocumentSaves&) = delete;
    DocumentSaves& operator=(const DocumentSaves&) = delete;

    // Hands the document's save beside the window. The project's spec forgets the file at once, and again once the
    // save has answered (see ProjectService::forgetSavedFile).
    void save(Request request);
    // Whether a save has not answered yet: of any document, or of this one.
    bool pending() const { return !unanswered.empty(); }
    bool pendingFor(const std::vector<std::string>& segments) const;
    // The documents whose saves have not answered, each once, in the order their oldest such save was asked.
    std::vector<Waiting> waiting() const;
    // Tells `settled`, on the window's thread, once no save waits any more (within this call when none does):
    // whether every save that answered meanwhile was written.
    void whenSettled(std::function<void(bool allWritten)> settled);

private:
    // What the saves of one document share with their writes: what the file must hold for the next one, and whether
    // one was refused.
    struct Chain;
    // The answers of the writes, in the order they were written.
    struct Outbox;
    struct Unanswered {
        std::uint64_t id;
        std::vector<std::string> segments;
        std::string projectFolder;
        document_write::PreparedSave written;
        std::shared_ptr<Chain> chain;
        std::weak_ptr<Resource> document;
        std::function<void(const Answer&)> answered;
        std::function<void(const std::string&)> overdue;
    };

    // Takes the answers that have come, in order; false when none had.
    bool takeAnswers();
    // Tells the save's `overdue` once it has waited for BesideWindow's patience, on the window's timer.
    void tellOverdueLater(std::uint64_t id);
    void pollLater(int milliseconds);
    void settle();

    ProjectService& projectService;
    AssetManager& window;
    std::shared_ptr<Outbox> outbox;
    // The chain of each document whose saves wait, until one is refused: a save asked after the refusal has been
    // taken starts anew.
    std::map<std::vector<std::string>, std::shared_ptr<Chain>> chains;
    std::deque<Unanswered> unanswered;
    std::uint64_t lastId = 0;
    bool polling = false;
    std::vector<std::function<void(bool)>> settleWaiters;
    bool refusedWhileWaited = false;
    // Last: a poll still pending finds this object gone.
    LifetimeGuard lifetime;
};
