/*
 * Writes documents on each project's looking thread and brings the outcomes back to the window's
 * thread. A save is prepared in memory, listed as unanswered and posted with a chain shared by the
 * document's waiting saves; the write puts its answer in the outbox. The window's thread drains
 * that outbox from a timer, or at once within the call that asked. Each answer is matched by id to
 * its entry, updates the document and its chain, then reaches its asker. Waiters for a settled
 * state are told once no entry is left.
 */
#include "app/saving/DocumentSaves.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "app/BesideWindow.h"
#include "core/Logger.h"
#include "model/resources/Resource.h"
#include "model/resources/ResourceDTO.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "ui/AssetManager.h"

namespace {

constexpr int kFirstPollMs = 5;
constexpr int kLongestPollMs = 100;
constexpr auto kPatience = BesideWindow<bool>::kPatience;

} // namespace

// Written by the looking thread while the window's thread goes on, hence the mutex. The window
// sets the expected look without the lock only before the first write that shares the chain is
// posted.
struct DocumentSaves::Chain {
    std::mutex mutex;
    FileLooks::Look expected;
    bool refused = false;
};

// Held through a shared pointer by the window's side and by each posted write, so a write that
// ends after DocumentSaves is gone still has somewhere to put its answer.
struct DocumentSaves::Outbox {
    struct Written {
        std::uint64_t id;
        Answer answer;
        // Whether the write checked the file against what the document was read from: the document's origin then
        // moves to what it wrote.
        bool checked;
    };
    std::mutex mutex;
    std::deque<Written> answers;
};

namespace {

// The write of one save, beside the window: everything it uses is its own or shared with the window's side, what it
// writes with the projects' reading.
DocumentSaves::Answer writeInChain(ProjectReading& reading, document_write::PreparedSave& save, std::mutex& mutex,
                                   FileLooks::Look& expected, bool& refused) {
    DocumentSaves::Answer answer;
    {
        // The lock covers only the chain's bookkeeping and is released before the disk is touched.
        const std::lock_guard<std::mutex> lock(mutex);
        if (refused) {
            answer.givenUp = true;
            return answer;
        }
        // Replaces the look taken when the save was prepared. With two saves queued, the second
        // was prepared before the first wrote, so its own look would no longer match the file.
        save.readFrom = expected;
    }
    document_write::Outcome outcome;
    // An exception becomes a refusal text, so that the asker gets an answer and the looking thread
    // goes on.
    try {
        outcome = document_write::write(reading, save);
    } catch (const std::exception& error) {
        outcome.refusal =
            "Could not write " + save.url + ": " + error.what() + ". The file keeps its previous content.";
        ostrel::log << ostrel::ERROR << outcome.refusal << std::endl;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!outcome.saved) {
            refused = true;
        } else if (!expected.path.empty()) {
            // What the next save must find; a document the studio made itself goes on writing whatever is there.
            expected = outcome.writtenAs;
        }
    }
    answer.saved = outcome.saved;
    answer.refusal = std::move(outcome.refusal);
    answer.fileHeld = outcome.fileHeld;
    answer.now = std::move(outcome.now);
    answer.writtenAs = std::move(outcome.writtenAs);
    return answer;
}

} // namespace

DocumentSaves::DocumentSaves(ProjectService& projectService, AssetManager& window)
    : projectService(projectService), window(window), outbox(std::make_shared<Outbox>()) {}

DocumentSaves::~DocumentSaves() = default;

void DocumentSaves::save(Request request) {
    ResourceDTO handle(request.document);
    handle.readFrom = request.readFrom;
    std::string refusal;
    std::optional<document_write::PreparedSave> prepared =
        projectService.prepareSave(request.segments, handle, &refusal);
    // A refusal found without the disk is answered here, before any chain or entry exists, so
    // nothing is left pending.
    if (!prepared) {
        Answer answer;
        answer.refusal = std::move(refusal);
        if (request.answered) {
            request.answered(answer);
        }
        return;
    }
    // This reference points into the map, whose slot takeAnswers may erase: don't use it after
    // that call. The posted write captures its own copy of the pointer.
    std::shared_ptr<Chain>& chain = chains[request.segments];
    if (!chain) {
        chain = std::make_shared<Chain>();
        chain->expected = prepared->readFrom;
    }
    projectService.forgetSavedFile(*prepared);

    Unanswered entry;
    entry.id = ++lastId;
    entry.segments = request.segments;
    entry.projectFolder = prepared->projectFolder;
    entry.written.segments = prepared->segments;
    entry.written.url = prepared->url;
    entry.chain = chain;
    // Held weakly: a waiting save does not keep a closed document alive.
    entry.document = request.document;
    entry.answered = std::move(request.answered);
    entry.overdue = std::move(request.overdue);
    // Must be listed before takeAnswers runs below, which drops an answer whose id it does not
    // find.
    unanswered.push_back(std::move(entry));

    projectService.lookingThread(request.segments[1])
        .post([reading = projectService.reading(), chain, box = outbox, id = lastId,
               save = std::move(*prepared)]() mutable {
            // The braces evaluate left to right, so the last value looks at readFrom after
            // writeInChain has replaced it with the chain's expected look.
            Outbox::Written written{id, writeInChain(*reading, save, chain->mutex, chain->expected, chain->refused),
                                    !save.readFrom.path.empty()};
            const std::lock_guard<std::mutex> lock(box->mutex);
            box->answers.push_back(std::move(written));
        });
    // Comes before takeAnswers, whose callbacks may ask for another save and so move lastId on.
    tellOverdueLater(lastId);
    // A write run where it was asked has answered already.
    takeAnswers();
    if (!unanswered.empty() && !polling) {
        pollLater(kFirstPollMs);
    }
}

bool DocumentSaves::pendingFor(const std::vector<std::string>& segments) const {
    return std::any_of(unanswered.begin(), unanswered.end(),
                       [&segments](const Unanswered& entry) { return entry.segments == segments; });
}

std::vector<DocumentSaves::Waiting> DocumentSaves::waiting() const {
    std::vector<Waiting> documents;
    for (const Unanswered& entry : unanswered) {
        if (std::none_of(documents.begin(), documents.end(),
                         [&entry](const Waiting& listed) { return listed.segments == entry.segments; })) {
            documents.push_back({entry.segments, entry.projectFolder});
        }
    }
    return documents;
}

void DocumentSaves::whenSettled(std::function<void(bool allWritten)> settled) {
    if (unanswered.empty()) {
        settled(true);
        return;
    }
    // The flag also records refusals that came while nobody waited; the first waiter starts it
    // afresh, so it hears only of later ones.
    if (settleWaiters.empty()) {
        refusedWhileWaited = false;
    }
    settleWaiters.push_back(std::move(settled));
}

bool DocumentSaves::takeAnswers() {
    std::deque<Outbox::Written> answers;
    {
        // Swapped out so that the callbacks below run without the lock; one that saves again would
        // otherwise lock this mutex twice.
        const std::lock_guard<std::mutex> lock(outbox->mutex);
        answers.swap(outbox->answers);
    }
    for (Outbox::Written& written : answers) {
        const auto found = std::find_if(unanswered.begin(), unanswered.end(),
                                        [&written](const Unanswered& entry) { return entry.id == written.id; });
        if (found == unanswered.end()) {
            continue;
        }
        // Moved out and erased before any callback: a nested save changes the deque and would
        // invalidate the iterator, and pendingFor no longer counts this save.
        Unanswered entry = std::move(*found);
        unanswered.erase(found);
        const Answer& answer = written.answer;
        // A spec read while the write waited may describe the file as it was.
        projectService.forgetSavedFile(entry.written);
        if (answer.saved && written.checked) {
            if (const std::shared_ptr<Resource> document = entry.document.lock()) {
                document->origin = answer.writtenAs;
            }
        }
        // A save given up does not count as refused, since the refusal that caused it is counted
        // already.
        const bool refused = !answer.saved && !answer.givenUp;
        refusedWhileWaited = refusedWhileWaited || refused;
        const bool chainWaits = std::any_of(unanswered.begin(), unanswered.end(),
                                            [&entry](const Unanswered& other) { return other.chain == entry.chain; });
        // The pointers are compared because a late answer may belong to an older chain. Say saves
        // 1 and 2 share chain A: 1 is refused and A is dropped, then save 3 starts chain B. When 2
        // answers as given up, the map holds B, which must stay for save 3. The chain goes before
        // the asker is told, so a save asked from that callback starts anew.
        if (const auto chain = chains.find(entry.segments);
            chain != chains.end() && chain->second == entry.chain && (refused || !chainWaits)) {
            chains.erase(chain);
        }
        if (entry.answered) {
            entry.answered(answer);
        }
    }
    settle();
    return !answers.empty();
}

void DocumentSaves::tellOverdueLater(std::uint64_t id) {
    const auto patience = static_cast<int>(std::chrono::milliseconds(kPatience).count());
    window.executeAfter(patience, lifetime, [this, id] {
        const auto found = std::find_if(unanswered.begin(), unanswered.end(),
                                        [id](const Unanswered& entry) { return entry.id == id; });
        // No entry is left when the save answered in time, and then nothing is told.
        if (found != unanswered.end() && found->overdue) {
            // Copied: what it does may ask for another save.
            const std::function<void(const std::string&)> tell = found->overdue;
            tell(std::string(found->projectFolder));
        }
    });
}

void DocumentSaves::pollLater(int milliseconds) {
    polling = true;
    window.executeAfter(milliseconds, lifetime, [this, milliseconds] {
        // Cleared first, so that a save asked from a callback can start its own timer; the check
        // below then keeps a second one from running beside it.
        polling = false;
        const bool took = takeAnswers();
        if (!unanswered.empty() && !polling) {
            // Without answers the wait doubles up to the longest, 5, 10, 20, 40, 80, then 100 ms;
            // an answer brings it back to 5.
            pollLater(took ? kFirstPollMs : std::min(milliseconds * 2, kLongestPollMs));
        }
    });
}

void DocumentSaves::settle() {
    if (!unanswered.empty() || settleWaiters.empty()) {
        return;
    }
    // The list and the flag are reset before anyone is told, because a waiter may ask for new
    // saves and wait again.
    std::vector<std::function<void(bool)>> settled = std::move(settleWaiters);
    settleWaiters.clear();
    const bool allWritten = !refusedWhileWaited;
    refusedWhileWaited = false;
    for (std::function<void(bool)>& tell : settled) {
        tell(allWritten);
    }
}
