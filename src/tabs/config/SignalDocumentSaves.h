#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/LifetimeGuard.h"
#include "core/UnwrittenEdits.h"

class Resource;
class ResourceTabControllerBase;

// The saves of a document that maps signal names to value texts (a configuration, a log setup), each of the whole
// document through the tab's controller. An edit stands at once while its save is written beside the window; should
// the save be refused, within the call or later, the entries go back to what the file holds: as they were before that
// save, the edits made after it given up with it.
class SignalDocumentSaves {
public:
    using Entries = std::map<std::string, std::string>;

    // `entries` belong to the document, which is kept. `entriesBack` is told first, on the GUI thread, once a refused
    // save has put the entries back (its owner reads them again). The controller must outlive this object.
    SignalDocumentSaves(ResourceTabControllerBase& controller, std::shared_ptr<Resource> document, Entries& entries,
                        std::function<void()> entriesBack);

    // Told on the GUI thread once a refused save has put the entries back, after `entriesBack`: the tab shows them.
    void setTakenBack(std::function<void()> listener) { takenBack = std::move(listener); }
    // Writes the shown (name, value) pairs over the entries and saves the whole document. Entries that the tab does
    // not show (signals missing from the build, not public or not writable) are kept: a build that failed or is out
    // of date must not cost the user values. False when the save was refused within this call (the entries are back,
    // `takenBack` told) or there is no document.
    bool save(const std::vector<std::pair<std::string, std::string>>& shown);

private:
    // A save's answer; `refused`, when given, learns of a refusal that came within the call.
    void takeAnswer(std::uint64_t edit, bool saved, bool* refused);

    ResourceTabControllerBase& controller;
    std::shared_ptr<Resource> document;
    Entries& entries;
    UnwrittenEdits<Entries> unwritten;
    std::function<void()> entriesBack;
    std::function<void()> takenBack;
    // Last: an answer that comes once this object is gone changes nothing.
    LifetimeGuard lifetime;
};
