#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/LifetimeGuard.h"
#include "core/Observer.h"
#include "core/UnwrittenEdits.h"
#include "device/controller/StopTimer.h"
#include "editor/DesignEditorBase.h"
#include "editor/DesignEditorController.h"
#include "editor/History.h"
#include "model/ProjectSpec.h"
#include "model/resources/Circuit.h"
#include "model/resources/Design.h"
#include "model/resources/Monitor.h"
#include "ui/tabs/ResourceTabControllerBase.h"

class AssetManager;
class CircuitGraphicsBase;
class CircuitItemFactory;
class DesignGraphics;
class DesignItemFactory;
class MonitorItemFactory;

// The editor of one open circuit or dashboard: the document, the tab's editing modes and the current one, the undo
// history, and the edit cycle that writes the widgets back into the document, rebuilds them, saves and records. An
// edit shows and is recorded at once while its save is written beside the window; one whose save is refused is undone
// once the refusal comes, with the edits made after it: the board shows what the file holds. It tells its observers
// (the tab's tool bar) of every mode change.
class DesignEditor : public DesignEditorBase, public Subject<EditorState> {
public:
    // Registers itself as the graphics' editor. Everything but the document belongs to the tab and must outlive
    // the editor.
    DesignEditor(std::shared_ptr<Design> design, std::map<int, DesignEditorController*>& controllers,
                 DesignGraphics& graphics, DesignItemFactory& itemFactory, ResourceTabControllerBase& resources,
                 AssetManager& assetManager);
    // Detaches the graphics from the editor and the modes, so that no input reaches them afterwards.
    ~DesignEditor() override;

    DesignEditor(const DesignEditor&) = delete;
    DesignEditor& operator=(const DesignEditor&) = delete;

    void graphicsUpdated() override;
    ProjectSpec getProjectSpec() override;
    ProjectSpec* getCachedProjectSpec() override;
    // Asks the tab's resource controller, which reads a spec that is not at hand on a worker. A spec that names no
    // project (the project is no longer open, or its read failed) is handed over as null and leaves the cache alone.
    void requestProjectSpec(SpecHandler done) override;
    // Whether a request waits for the project's circuits to be read.
    bool isWaitingForSpec() const { return specWaits > 0; }
    // Told when the first request starts waiting (true) and when the last one waiting is answered (false), so that
    // the tab can say why nothing has happened yet.
    void setSpecWaitListener(std::function<void(bool waiting)> listener) { specWaitListener = std::move(listener); }
    // Takes the project's spec as read elsewhere (in the background, say) as the one the editor's items are made
    // from, as getProjectSpec would take it.
    void useProjectSpec(const ProjectSpec& project);
    // The project path ("projects", P) of the document.
    std::vector<std::string> projectPath() const;
    void specialEvent(WidgetBase* widget, WidgetEvent event) override;
    void widgetsRedrawn() override;
    std::string getResourceName() override;
    // Asks the tab's resource controller.
    void askDocumentCurrent(std::function<void(bool current)> done) override;
    void setState(EditorState state) override;
    void updateDesign(std::shared_ptr<Design> design, bool save) override;

    // Saves the document through the tab's resource controller, `answered` told as the controller tells it (a save
    // not written is logged; the user was told).
    void saveToDisk(std::shared_ptr<Design> document, ResourceTabControllerBase::SaveAnswer answered = {});
    // Steps the history back (undo) or forward (redo) and puts its entry in place: the document, the file and the
    // widgets. When the file cannot be written the history steps back again once that is known, so that the board
    // keeps showing what the file holds. False when the history could not move.
    bool stepHistory(bool back);
    // One widget per item of the design, as if every drawing were erased and built again (see
    // DesignGraphics::rebuildWidgets); then every mode hears of it, so that a selection stays shown.
    void rebuildWidgets(const Design& source);

    EditorState getState() const { return state; }
    DesignEditorController* getCurrentController() const { return current; }
    std::shared_ptr<Design> getDesign() const { return design; }
    History<Design>& getHistory() { return *history; }
    DesignGraphics& getGraphics() { return *graphics; }

protected:
    // Steps 1 to 4 of a mode change: stop the old mode, make the new one current and the graphics' receiver.
    void switchController(EditorState newState);
    // The history records the document without a copy; before the editor changes it in place, the entries that are
    // the document get a snapshot of it, with its items copied, or moved out when the change replaces them all.
    void setAside(Design& document, bool keepItems);
    // One INFO line: the label and the seconds since the last mark.
    void logLap(const char* label);
    // Puts the history's current entry in place of the document's items and rebuilds the widgets from it.
    void showCurrentEntry();
    // Keeps the history as it is, before an edit that is to be saved changes the document (once per edit).
    void markEdit(bool save);
    // Saves the live document, the edit marked last; a refusal puts the history back as it was before that edit.
    void saveEdit();

    std::shared_ptr<Design> design;
    std::map<int, DesignEditorController*> controllers;
    DesignGraphics* graphics;
    DesignItemFactory* itemFactory;
    ResourceTabControllerBase* resources;
    AssetManager* assetManager;
    std::unique_ptr<History<Design>> history;
    EditorState state;
    DesignEditorController* current = nullptr;
    std::unique_ptr<ProjectSpec> cachedSpec;
    double lapMark = 0.0;
    StopTimer stopwatch;

private:
    // Every mode hears that the widgets were built or drawn again.
    void tellModesRebuilt();

    // The history before each edit whose save has not answered, and the edit marked and not yet saved.
    UnwrittenEdits<History<Design>> unwritten;
    std::optional<std::uint64_t> openEdit;
    // Requests made through requestProjectSpec and not answered yet.
    int specWaits = 0;
    std::function<void(bool waiting)> specWaitListener;
    // Last, so that a spec arriving once the editor is gone reaches nothing of it.
    LifetimeGuard lifetime;
};

// The circuit editor: normalises the wires after each edit, relays node events to the wire mode and opens the
// sheets of hierarchical sheets.
class CircuitEditor : public DesignEditor {
public:
    CircuitEditor(std::shared_ptr<Circuit> circuit, std::map<int, DesignEditorController*>& controllers,
                  CircuitGraphicsBase& graphics, CircuitItemFactory& itemFactory, ResourceTabControllerBase& resources,
                  AssetManager& assetManager);
    ~CircuitEditor() override;

    void specialEvent(WidgetBase* widget, WidgetEvent event) override;
    void setState(EditorState state) override;
    void updateDesign(std::shared_ptr<Design> design, bool save) override;

    CircuitGraphicsBase& getCircuitGraphics() { return *circuitGraphics; }

private:
    CircuitGraphicsBase* circuitGraphics;
    CircuitItemFactory* circuitFactory;
};

// The dashboard editor.
class MonitorEditor : public DesignEditor {
public:
    MonitorEditor(std::shared_ptr<Monitor> monitor, std::map<int, DesignEditorController*>& controllers,
                  DesignGraphics& graphics, MonitorItemFactory& itemFactory, ResourceTabControllerBase& resources,
                  AssetManager& assetManager);
    ~MonitorEditor() override = default;

    void setState(EditorState state) override;
    void updateDesign(std::shared_ptr<Design> design, bool save) override;
};
