#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/LifetimeGuard.h"

class AssetManager;
class DocumentSaves;
class UIGraphicsAccesoryBuilder;

// What a close of the main window does while edits are not on disk yet (see DocumentSaves): nothing is dropped
// without a word. With none waiting, the studio ends as ever. Otherwise the window stays open: should every waiting
// save be written within a moment, the studio ends then; else the user is asked, the documents named with their
// projects' folders, whether to wait (the studio ends by itself once every edit is written), to quit without them (the
// log names them), or to keep working. A save refused meanwhile keeps the studio open: its refusal is told.
class UnwrittenEditsAtQuit {
public:
    // How long the window stays, saying nothing, for saves that are only under way.
    static constexpr int kQuietWaitMs = 500;
    static constexpr const char* kTitle = "Edits not written yet";
    static constexpr const char* kWait = "Wait, then quit";
    static constexpr const char* kQuitWithout = "Quit without them";
    static constexpr const char* kKeepWorking = "Keep working";

    // `quit` ends the studio, whatever a close would be answered. Everything must outlive this object.
    UnwrittenEditsAtQuit(DocumentSaves& saves, AssetManager& window, UIGraphicsAccesoryBuilder& dialogs,
                         std::function<void()> quit);

    UnwrittenEditsAtQuit(const UnwrittenEditsAtQuit&) = delete;
    UnwrittenEditsAtQuit& operator=(const UnwrittenEditsAtQuit&) = delete;

    // The user closes the main window: true lets the studio end now.
    bool closeAsked();
    // The question, naming the documents whose edits wait.
    std::string question() const;

private:
    enum Choice { Wait, QuitWithout, KeepWorking };

    void ask();
    void answered(std::size_t choice);
    // Has `settled` told once no save waits.
    void waitForSaves();
    void settled(bool allWritten);
    void quitNow();

    DocumentSaves& saves;
    AssetManager& window;
    UIGraphicsAccesoryBuilder& dialogs;
    std::function<void()> quit;
    // The user asked to quit, and the studio ends once every edit is written.
    bool quitting = false;
    bool asking = false;
    bool waiting = false;
    // A save was refused while the question was open.
    bool refusedMeanwhile = false;
    // Moves on with each close asked for, so that only the last one's quiet wait asks.
    std::uint64_t closes = 0;
    // Last: an answer or a timer that comes once this object is gone does nothing.
    LifetimeGuard lifetime;
};
