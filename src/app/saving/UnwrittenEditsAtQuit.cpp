/*
 * Decides what a close of the main window does while document saves are unanswered. A close lets
 * the studio end at once when none is, else it registers one wait for the saves and a short timer
 * that opens the question if they are still pending. The end of the wait and the user's choice can
 * come in either order, so flags carry what happened from one to the other. Callbacks check that
 * the object still exists before they touch it.
 */
#include "app/saving/UnwrittenEditsAtQuit.h"

#include <utility>
#include <vector>

#include "app/saving/DocumentSaves.h"
#include "core/Logger.h"
#include "model/resources/ResourceKinds.h"
#include "project/RefusalText.h"
#include "ui/AssetManager.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

namespace {

// "the circuit "main" of the project "alpha""
std::string documentOf(const DocumentSaves::Waiting& waiting) {
    const std::vector<std::string>& path = waiting.segments;
    if (path.size() < 4) {
        return quotedName(path.empty() ? std::string() : path.back());
    }
    return "the " + resource_kind::wordOf(path[2]) + " " + quotedName(path[3]) + " of the project " +
           quotedName(path[1]);
}

} // namespace

UnwrittenEditsAtQuit::UnwrittenEditsAtQuit(DocumentSaves& saves, AssetManager& window,
                                           UIGraphicsAccesoryBuilder& dialogs, std::function<void()> quit)
    : saves(saves), window(window), dialogs(dialogs), quit(std::move(quit)) {}

bool UnwrittenEditsAtQuit::closeAsked() {
    if (!saves.pending()) {
        return true;
    }
    if (asking) {
        return false;
    }
    quitting = true;
    waitForSaves();
    // Each close restarts the quiet wait. With closes at 0 and 300 ms, the timer at 500 ms holds 1
    // while the count is 2 and does nothing; the one at 800 ms asks.
    window.executeAfter(kQuietWaitMs, lifetime, [this, close = ++closes] {
        if (close == closes && quitting && !asking && saves.pending()) {
            ask();
        }
    });
    return false;
}

std::string UnwrittenEditsAtQuit::question() const {
    std::string text = "These edits are not on disk yet: the disk they are written to does not answer.\n";
    for (const DocumentSaves::Waiting& waiting : saves.waiting()) {
        std::string document = documentOf(waiting);
        document[0] = 'T';
        text += "\n" + document + ", in " + waiting.projectFolder;
    }
    return text + "\n\nWait, and the studio quits once they are written; or quit without them, and they are lost.";
}

void UnwrittenEditsAtQuit::ask() {
    asking = true;
    refusedMeanwhile = false;
    dialogs.askToChoose(MessageKind::Warning, kTitle, question(), {kWait, kQuitWithout, kKeepWorking},
                        [this, alive = lifetime.watch()](std::size_t choice) {
                            if (!alive.expired()) {
                                answered(choice);
                            }
                        });
}

void UnwrittenEditsAtQuit::answered(std::size_t choice) {
    asking = false;
    // Kept aside before the reset, since the branches below still need it. Quitting without the
    // edits goes ahead even after a refusal.
    const bool refused = refusedMeanwhile;
    refusedMeanwhile = false;
    if (choice == QuitWithout) {
        for (const DocumentSaves::Waiting& waiting : saves.waiting()) {
            ostrel::log << ostrel::WARNING << "Quitting without the last edits of " << documentOf(waiting)
                        << ": the disk of " << waiting.projectFolder << " did not answer." << std::endl;
        }
        quitNow();
    } else if (choice != Wait || refused) {
        // A refusal told meanwhile is for the user to read first.
        quitting = false;
    } else if (!saves.pending()) {
        // The saves were written while the question was open, and settled left the decision to
        // this answer.
        quitNow();
    } else {
        quitting = true;
        waitForSaves();
    }
}

void UnwrittenEditsAtQuit::waitForSaves() {
    if (waiting) {
        return;
    }
    // Set before the call, which may run the callback at once when no save waits and clear the
    // flag again. While it is set, further closes add no second waiter.
    waiting = true;
    saves.whenSettled([this, alive = lifetime.watch()](bool allWritten) {
        if (!alive.expired()) {
            waiting = false;
            settled(allWritten);
        }
    });
}

void UnwrittenEditsAtQuit::settled(bool allWritten) {
    if (asking) {
        // Decided by the user's answer.
        refusedMeanwhile = refusedMeanwhile || !allWritten;
        return;
    }
    if (quitting && allWritten) {
        quitNow();
        return;
    }
    // Reached after a refusal, or when the user chose to keep working. A quiet timer still running
    // then finds no quit wanted and does not ask.
    quitting = false;
}

void UnwrittenEditsAtQuit::quitNow() {
    quitting = false;
    quit();
}
