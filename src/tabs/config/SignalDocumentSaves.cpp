/*
 * Writes edits straight into the document's own entries, hands the document to the controller, and
 * undoes the edits if the answer is a refusal. The answer may arrive inside the save call or after
 * it, and both ways end in the same handler.
 */
#include "tabs/config/SignalDocumentSaves.h"

#include <cstdint>
#include <optional>

#include "model/resources/Resource.h"
#include "ui/tabs/ResourceTabControllerBase.h"

SignalDocumentSaves::SignalDocumentSaves(ResourceTabControllerBase& controller, std::shared_ptr<Resource> document,
                                         Entries& entries, std::function<void()> entriesBack)
    : controller(controller), document(std::move(document)), entries(entries), entriesBack(std::move(entriesBack)) {}

bool SignalDocumentSaves::save(const std::vector<std::pair<std::string, std::string>>& shown) {
    if (!document) {
        return false;
    }
    // Marked before the loop, while the entries are still without this edit.
    const std::uint64_t edit = unwritten.mark(entries);
    for (const auto& [name, value] : shown) {
        entries[name] = value;
    }
    // Whether the refusal came within this call.
    struct Call {
        bool under = true;
        bool refused = false;
    };
    // Shared with the callback, which may run after this function's locals are gone.
    auto call = std::make_shared<Call>();
    controller.saveResource(document->path.segments, document,
                            [this, alive = lifetime.watch(), edit, call](bool saved) {
                                if (!alive.expired()) {
                                    takeAnswer(edit, saved, call->under ? &call->refused : nullptr);
                                }
                            });
    // A later refusal still restores the entries but cannot change the result, so true means only
    // "not refused yet".
    call->under = false;
    return !call->refused;
}

void SignalDocumentSaves::takeAnswer(std::uint64_t edit, bool saved, bool* refused) {
    std::optional<Entries> before = unwritten.answered(edit, saved);
    if (!before) {
        return;
    }
    entries = std::move(*before);
    if (refused != nullptr) {
        *refused = true;
    }
    // The owner rereads the entries before the tab is told to show them.
    if (entriesBack) {
        entriesBack();
    }
    if (takenBack) {
        takenBack();
    }
}
