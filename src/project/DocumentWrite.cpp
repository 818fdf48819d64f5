#include "project/DocumentWrite.h"

#include <utility>

#include "core/Logger.h"
#include "core/files/DiskEntries.h"
#include "core/files/FileWriting.h"
#include "project/ProjectReading.h"

namespace document_write {

namespace {

Outcome refused(std::string refusal, ostrel::LogLevel level) {
    ostrel::log << level << refusal << std::endl;
    Outcome outcome;
    outcome.refusal = std::move(refusal);
    return outcome;
}

} // namespace

Outcome write(ProjectReading& reading, const PreparedSave& save) {
    const std::string& url = save.url;
    const FileLooks::Look& readFrom = save.readFrom;
    // Another program (version control, an editor, a sync tool) may have written the file since the document was
    // read from it: writing now would undo that change without anyone having seen it. It is looked at now, and again
    // once the new content is on disk, just before it takes the file's name.
    std::string changed;
    const auto changedSinceRead = [&]() -> std::string {
        if (!readFrom.path.empty()) {
            if (const FileLooks::Look now = FileLooks::lookAt(url); !readFrom.stillHeld(now)) {
                changed = "Cannot save " + url + ": " +
                          (now.known && !now.stamp ? "another program removed the file"
                                                   : "another program changed the file") +
                          " after it was read here. Nothing was written, so its change is kept.";
            }
        }
        return changed;
    };
    Outcome outcome;
    if (!changedSinceRead().empty()) {
        outcome = refused(changed, ostrel::WARNING);
    } else {
        std::string failure;
        FileLooks::Look written;
        if (reading.resources().writeSerialized(url, save.serialized, &failure, {changedSinceRead, &written})) {
            outcome.saved = true;
            outcome.writtenAs = std::move(written);
            return outcome;
        }
        if (!changed.empty()) {
            outcome = refused(changed, ostrel::WARNING);
        } else {
            // The write went to a temporary file, or was refused before it began: the old file is intact. A link at
            // the document's name is never written through, wherever it leads: the user is told how to edit it all
            // the same.
            const std::string remedy = ostrel::disk_entries::isLink(url)
                                           ? " Replace the link by a copy of the file to edit it here."
                                           : std::string();
            outcome =
                refused("Could not write " + url + ": " + failure + ". The file keeps its previous content." + remedy,
                        ostrel::ERROR);
        }
    }
    if (!readFrom.path.empty()) {
        // Whether another program's change stands in the file now, where the tab would show it.
        outcome.now = FileLooks::lookAt(url);
        outcome.confirmed = readFrom;
        outcome.fileHeld = outcome.confirmed.confirm(outcome.now);
    }
    return outcome;
}

} // namespace document_write
