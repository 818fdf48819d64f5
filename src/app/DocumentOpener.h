#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/BesideWindow.h"
#include "app/NavigationService.h"
#include "core/LifetimeGuard.h"

class AssetManager;
class ProjectService;
class UIGraphicsAccesoryBuilder;

// Opens the document of an explorer row ("projects", P, kind, NAME) with its disk looked at beside the window (see
// BesideWindow): whether the project's folder or the document's file has gone, and, unless the tab is kept already,
// the file opened and, when short, read. Once the look answers, the document's tab shows, or the user is told why it
// cannot open. While the look has not answered for BesideWindow's patience, the document's loading page shows,
// saying that the disk does not answer; the tab takes its place once it answers.
//
// The row chosen last is the one that opens: choosing the waited-for row again opens it once all the same (a double
// click opens once) and shows its note again, another document of the same project is looked at after the look under
// way there, one of another project at once (on its own disk's thread), and a look whose row is no longer the one
// chosen opens nothing. A document whose note was shown opens only where the user still looks
// at its note (see NavigationService::navigateToPrepared).
class DocumentOpener {
public:
    DocumentOpener(AssetManager& window, NavigationService& navigation, ProjectService& projectService,
                   UIGraphicsAccesoryBuilder& uiBuilder);

    DocumentOpener(const DocumentOpener&) = delete;
    DocumentOpener& operator=(const DocumentOpener&) = delete;

    void open(std::vector<std::string> path);
    // Another row was chosen: the document waited for is not opened once its look answers.
    void forget();
    // Whether a document waits for its look.
    bool waiting() const { return wanted.has_value(); }

    // The note of a disk that does not answer, after the project folder's path, before the document's words.
    static constexpr const char* kStalledNote = " does not answer: ";

private:
    struct Look {
        // Why the document cannot open; empty when it can.
        std::string refusal;
        // Unset when the tab was kept as the look was asked for.
        std::optional<PreparedResource> prepared;
    };

    // Asks for the look at the document waited for, unless its project's look is under way: its answer asks then.
    void askWanted();
    void ask(const std::vector<std::string>& path);
    void take(const std::vector<std::string>& path, Look look);
    // No document is waited for any more: a note or answer due for the last one is dropped.
    void settle();
    // Shows the note of the document waited for once the look has not answered for BesideWindow's patience.
    void noteLater();
    std::string noteOf(const std::vector<std::string>& path) const;
    // Shows the document's loading page with the note.
    void showNote();

    AssetManager& window;
    NavigationService& navigation;
    ProjectService& projectService;
    UIGraphicsAccesoryBuilder& uiBuilder;
    // Each project's looks, on its own disk's thread (see ProjectService::lookingThread).
    std::map<std::string, std::unique_ptr<BesideWindow<Look>>> looks;
    // The document the user chose last and that has not opened yet.
    std::optional<std::vector<std::string>> wanted;
    // Whether its note has been shown.
    bool noted = false;
    // Moves on with every choice and answer: a note due for an older one is not shown.
    std::uint64_t round = 0;
    // Last: a note still due finds the opener gone.
    LifetimeGuard lifetime;
};
