/*
 * Turns a choice into a list of flag writes and runs them one at a time. choose fills the list,
 * writeNext takes the entry at next, and writeFlag saves it through the open document or
 * DocumentSaves. Its answer either advances next or goes to finish with a refusal. The fields
 * describe a single choice, so writing stays true until finish's deferred step runs.
 */
#include "app/tabs/MainCircuitChoice.h"

#include <algorithm>
#include <utility>

#include "app/saving/DocumentSaves.h"
#include "core/Logger.h"
#include "model/resources/Circuit.h"
#include "project/ProjectService.h"
#include "ui/AssetManager.h"

namespace {

// The look the spec took at a file just before reading it; no path when it read none there.
FileLooks::Look readingOf(const ProjectSpec& spec, const std::string& url) {
    for (const FileLooks::Look& look : spec.circuitFiles.looks()) {
        if (look.path == url) {
            return look;
        }
    }
    return {};
}

// A document that is not a Circuit passes through unchanged.
OpenDocument::Change markedAs(bool main) {
    return [main](Resource& document) {
        if (auto* circuit = dynamic_cast<Circuit*>(&document)) {
            circuit->is_main = main;
        }
    };
}

} // namespace

MainCircuitChoice::MainCircuitChoice(ProjectService& projectService, DocumentSaves& saves, AssetManager& window)
    : projectService(projectService), saves(saves), window(window) {}

bool MainCircuitChoice::choose(std::shared_ptr<const ProjectSpec> chosenOn, const std::string& circuit, Done whenDone) {
    if (writing || !chosenOn) {
        return false;
    }
    writing = true;
    spec = std::move(chosenOn);
    done = std::move(whenDone);
    outcome = Outcome{circuit, false, {}};
    writes.clear();
    next = 0;
    const std::vector<std::string>& candidates = spec->topCandidates;
    if (std::find(candidates.begin(), candidates.end(), circuit) == candidates.end()) {
        // Still answered with true: the refusal reaches the caller through done, as every other
        // outcome does.
        finish(spec->circuits.count(circuit) == 0
                   ? "the project has no circuit " + circuit + "."
                   : circuit + " holds a hierarchical pin or is shown by a hierarchical sheet of another circuit.");
        return true;
    }
    // The chosen one first: a refusal there leaves every file as it was.
    if (!spec->circuits.at(circuit)->is_main) {
        writes.push_back({circuit, true});
    }
    // With B chosen and A and C marked, the list becomes B true, A false, C false. If B alone is
    // marked already, it stays empty and writeNext finishes at once without a refusal.
    for (const auto& [name, read] : spec->circuits) {
        if (name != circuit && read->is_main) {
            writes.push_back({name, false});
        }
    }
    writeNext();
    return true;
}

void MainCircuitChoice::writeNext() {
    if (next == writes.size()) {
        finish({});
        return;
    }
    // The answer may come after the choice is gone, so the watch is checked before any member is
    // touched.
    writeFlag(writes[next], [this, alive = lifetime.watch()](const std::string& refusal) {
        if (alive.expired()) {
            return;
        }
        if (!refusal.empty()) {
            finish(refusal);
            return;
        }
        outcome.wrote = true;
        ++next;
        writeNext();
    });
}

void MainCircuitChoice::writeFlag(const Write& write, Written written) {
    const Circuit& read = *spec->circuits.at(write.circuit);
    const std::vector<std::string>& path = read.path.segments;
    if (OpenDocument* open = projectService.openDocuments().find(path)) {
        open->changeAndSave(markedAs(write.main), markedAs(!write.main), std::move(written));
        return;
    }
    // Written from the circuit as the spec read it, over the file only while it still holds what was read.
    auto document = std::make_shared<Circuit>(read);
    document->is_main = write.main;
    DocumentSaves::Request request;
    request.segments = path;
    request.document = std::move(document);
    request.readFrom = readingOf(*spec, read.path.getUrl());
    // Without a look there is nothing to compare the disk with, so the write is refused.
    if (request.readFrom.path.empty()) {
        written("Cannot save " + read.path.getUrl() + ": the page has not read it.");
        return;
    }
    request.answered = [written = std::move(written), url = read.path.getUrl()](const DocumentSaves::Answer& answer) {
        if (answer.saved) {
            written({});
        } else {
            // A failed save must never pass on an empty text, since writeNext takes that for
            // success.
            written(answer.refusal.empty() ? "Cannot save " + url + "." : answer.refusal);
        }
    };
    saves.save(std::move(request));
}

void MainCircuitChoice::finish(const std::string& refusal) {
    if (!refusal.empty()) {
        // next advances only after a success, so it still points at the refused write. With B
        // written and A refused, next is 1 and the text names B as marked and A as still marked
        // too.
        outcome.refusal = outcome.wrote ? outcome.chosen + " is now marked as the main circuit, but " +
                                              writes[next].circuit + " is still marked too: " + refusal
                                        : kNotChanged + refusal;
        ostrel::log << ostrel::WARNING << outcome.refusal << std::endl;
    }
    window.executeAfter(0, lifetime, [this] {
        // Moved out first: the taker may choose again.
        writing = false;
        spec.reset();
        const Done take = std::move(done);
        done = nullptr;
        // Copied because a choose called from within take assigns outcome anew while the taker may
        // still be reading told.
        const Outcome told = outcome;
        take(told);
    });
}
