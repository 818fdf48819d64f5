#pragma once

#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

#include "app/BesideWindow.h"
#include "core/LifetimeGuard.h"
#include "editor/DesignEditorController.h"
#include "widgets/qt/tiles/TileMessage.h"

class CircuitEditorAdapter;
class DesignEditorBase;
class CircuitGraphics;
class TileColumn;
struct ProjectSpec;

// The one-shot verify mode of the circuit editor: checks the circuit as drawn, replaces the tab's message tiles
// with the findings and hands back to the move mode at once. The check needs the circuit's file looked at (beside the
// window) and the project's spec: while they are had the editor is already back in the move mode, and the findings
// follow once they are there, for the circuit as drawn then. Its findings, errors and the notice that the circuit is
// correct alike, go as soon as the circuit changes. The blocks' pins come from the readings of their sources that the
// board holds: a large source that is not read yet is read beside the window, as the board reads it, and the check runs
// again, for the circuit as drawn then, once its reading is there.
class VerifyEditorController : public CircuitEditorController {
public:
    // How long the look at the circuit's file may take before the tab says that its disk does not answer: as long as
    // any look beside the window.
    static constexpr int kFilePatienceMs = static_cast<int>(BesideWindow<bool>::kPatience.count());

    VerifyEditorController(CircuitGraphics& graphics, TileColumn& tileColumn)
        : graphics(graphics), tileColumn(tileColumn) {}
    ~VerifyEditorController() override = default;

    void start(EditorState state) override;
    void stop() override {}
    // Every change of the circuit rebuilds the widgets: the findings were true of it as it was.
    void widgetsRebuilt() override;

    void setAdapter(CircuitEditorAdapter* editorAdapter) { adapter = editorAdapter; }
    void setEditor(DesignEditorBase* designEditor) { editor = designEditor; }
    // Whether a check waits for the project's spec.
    bool isWaitingForSpec() const { return waitingForSpec; }
    // Whether a check waits for a look at the circuit's file (another program may have changed it).
    bool isWaitingForFile() const { return waitingForFile; }
    // Whether a check waits for the reading of a block source.
    bool isWaitingForSource() const { return waitingForSource; }

private:
    // Checks the circuit as drawn once the project's spec is there.
    void check();
    // The findings of the circuit as drawn now, in place of the tiles; a spec that could not be read is shown to
    // the user instead, with why (`failure`), and the tiles stay.
    void showFindings(const ProjectSpec* spec, const std::string& failure);

    CircuitGraphics& graphics;
    TileColumn& tileColumn;
    CircuitEditorAdapter* adapter = nullptr;
    DesignEditorBase* editor = nullptr;
    // A press while a check waits asks for nothing more: that check shows the circuit as drawn when it runs.
    bool waitingForSpec = false;
    // Likewise while the circuit's file is looked at, and while a block source is read, or its files looked at, for
    // the check.
    bool waitingForFile = false;
    bool waitingForSource = false;
    // The check uses block readings that were true of their files after the user asked for it.
    std::uint64_t sourcesLookedSince = 0;
    // The tiles of the last check's findings; they go when the circuit changes or the user closes them.
    std::vector<QPointer<TileMessage>> findings;
    // Counts the looks at the circuit's file that checks asked for: a note is due for the one under way only.
    std::uint64_t fileLooks = 0;
    // The note that the circuit's file does not answer, while a check waits for it.
    QPointer<TileMessage> fileNote;
    // Last, so that a spec arriving once the mode is gone reaches nothing of it.
    LifetimeGuard lifetime;
};
