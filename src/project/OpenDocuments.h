#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class Resource;

// A document a tab holds open, as its file was last read or saved by the tab.
class OpenDocument {
public:
    using Change = std::function<void(Resource&)>;
    // Empty once the document is on disk as changed; else why not, for the user.
    using Saved = std::function<void(const std::string& refusal)>;

    virtual ~OpenDocument() = default;

    // Changes the document with `change` and saves it as the tab saves its own edits (checked against the file as the
    // tab knows it); a save that fails leaves the file as it was, has `undo` put the document back, and tells nothing
    // to the user itself: `saved` takes the outcome, to tell where the change was asked for.
    virtual void changeAndSave(Change change, Change undo, Saved saved) = 0;
};

// The documents the tabs hold open, by resource path ("projects", P, kind, NAME). A change the studio makes to such a
// file from elsewhere (the project page's choice of the main circuit) goes through the tab's own document and save, so
// that the tab goes on from the file as written: its next save neither writes the old content back nor takes the file
// for another program's change. GUI thread only.
class OpenDocuments {
public:
    // The latest document opened for a path is the one held there.
    void add(const std::vector<std::string>& path, OpenDocument& document) { documents[path] = &document; }
    // Only while it is the one held there: a tab that replaced it keeps its own.
    void remove(const std::vector<std::string>& path, const OpenDocument& document) {
        if (const auto found = documents.find(path); found != documents.end() && found->second == &document) {
            documents.erase(found);
        }
    }
    // Null when no tab holds the resource open.
    OpenDocument* find(const std::vector<std::string>& path) const {
        const auto found = documents.find(path);
        return found == documents.end() ? nullptr : found->second;
    }

private:
    std::map<std::vector<std::string>, OpenDocument*> documents;
};
