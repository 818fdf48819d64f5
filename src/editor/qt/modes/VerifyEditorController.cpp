/*
 * Runs the circuit check as a chain of answers that may come later: first the look at the
 * circuit's file, then the project's spec, then the block readings. A flag marks each wait, and a
 * missing reading sends the chain back to its beginning. Each callback tests the lifetime guard
 * before it touches a member, since the controller may be gone by then.
 */
#include "editor/qt/modes/VerifyEditorController.h"

#include <QTimer>

#include "editor/DesignEditorBase.h"
#include "editor/DesignGraphics.h"
#include "editor/EditorAdapters.h"
#include "editor/modes/CircuitVerification.h"
#include "editor/qt/CircuitGraphics.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "widgets/qt/tiles/TileColumn.h"

// While a source is awaited, a new press leaves sourcesLookedSince alone: the waiting check runs
// again by itself. The adapter's state is set in either case, without waiting for findings.
void VerifyEditorController::start(EditorState) {
    if (!waitingForSource) {
        sourcesLookedSince = graphics.getBlockReadings().nextLook();
        check();
    }
    if (adapter != nullptr) {
        adapter->setState({0, 0});
    }
}

void VerifyEditorController::check() {
    if (editor == nullptr || waitingForSpec || waitingForFile) {
        return;
    }
    // A circuit that another program changed is checked as its file now holds it, once the tab shows it anew. Its
    // file is looked at beside the window: the findings follow once the look has answered.
    waitingForFile = true;
    // Numbers this look, so that its timer below can tell it from a later one.
    const std::uint64_t round = ++fileLooks;
    editor->askDocumentCurrent([this, alive = lifetime.watch()](bool current) {
        if (alive.expired()) {
            return;
        }
        waitingForFile = false;
        if (fileNote) {
            tileColumn.removeMessage(fileNote.data());
        }
        // An answer of false ends this check here and leaves the findings' tiles as they are.
        if (!current || editor == nullptr) {
            return;
        }
        // Set before the request, so that an answer given during the call can clear it.
        waitingForSpec = true;
        editor->requestProjectSpec(
            [this, alive = lifetime.watch()](const ProjectSpec* spec, const std::string& failure) {
                if (!alive.expired()) {
                    waitingForSpec = false;
                    showFindings(spec, failure);
                }
            });
    });
    // Already false if the answer came during the call; no timer is needed then.
    if (waitingForFile) {
        // A disk that stalls keeps the look waiting: the user is told why no findings come yet.
        QTimer::singleShot(kFilePatienceMs, [this, alive = lifetime.watch(), round] {
            // The round keeps an old timer from speaking for a newer look: if look 1 was answered
            // and look 2 is under way when the first timer fires, 1 differs from 2 and no note
            // appears.
            if (!alive.expired() && waitingForFile && round == fileLooks && !fileNote && editor != nullptr) {
                fileNote = tileColumn.addMessage(TileMessage::Warning, "",
                                                 "The file of " + editor->getResourceName() +
                                                     " does not answer (its disk may have stalled): the circuit is "
                                                     "checked once it answers.");
            }
        });
    }
}

void VerifyEditorController::showFindings(const ProjectSpec* spec, const std::string& failure) {
    if (spec == nullptr) {
        const std::string unchecked =
            "The circuit was not checked: the project's circuits, which its sheets are checked with, could not be read";
        graphics.getAccessoryBuilder().showMessage(MessageKind::Error, "Cannot verify the circuit",
                                                   unchecked + unreadSpecEnding(failure));
        return;
    }
    bool missing = false;
    const std::vector<ostrel_algo::CircuitMessage> messages =
        verifyDrawnCircuit(graphics, *spec, graphics.specUpdateFromReadings(sourcesLookedSince, missing));
    // With a reading missing, the messages just computed are dropped and the old tiles stay. The
    // whole check is repeated after the next reading, as often as readings are missing.
    if (missing) {
        // Block sources are read, and their files looked at, beside the window; the window never reads one itself.
        waitingForSource = true;
        graphics.whenNextSourceRead([this, alive = lifetime.watch()] {
            if (!alive.expired()) {
                waitingForSource = false;
                check();
            }
        });
        return;
    }
    tileColumn.removeAllMessages();
    findings.clear();
    for (const ostrel_algo::CircuitMessage& message : messages) {
        TileMessage* tile = tileColumn.addMessage(static_cast<TileMessage::MessageType>(tileTypeOfLevel(message.level)),
                                                  "", message.text);
        if (tile != nullptr) {
            findings.emplace_back(tile);
        }
    }
}

// Takes away only the tiles recorded in findings, so other messages in the column stay. A tile
// that has been destroyed meanwhile reads as null and is skipped.
void VerifyEditorController::widgetsRebuilt() {
    for (const QPointer<TileMessage>& finding : findings) {
        if (finding) {
            tileColumn.removeMessage(finding.data());
        }
    }
    findings.clear();
}
