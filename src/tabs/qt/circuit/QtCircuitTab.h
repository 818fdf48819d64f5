#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/LifetimeGuard.h"
#include "editor/DesignEditor.h"
#include "editor/EditorAdapters.h"
#include "editor/modes/MoveEditorController.h"
#include "editor/modes/ZoomEditorControllers.h"
#include "editor/qt/CircuitGraphics.h"
#include "editor/qt/DesignBoardCanvas.h"
#include "editor/qt/modes/VerifyEditorController.h"
#include "editor/qt/modes/WireEditorController.h"
#include "model/resources/Circuit.h"
#include "model/resources/ResourceDTO.h"
#include "tabs/qt/QtDesignTab.h"
#include "tabs/qt/circuit/CircuitLibrary.h"
#include "tabs/qt/circuit/CircuitToolBarController.h"
#include "ui/tabs/ResourceTabControllerBase.h"
#include "widgets/qt/tiles/TileColumn.h"

class AssetManager;
class CircuitItemFactory;
class DesignClipboard;
class UIGraphicsAccesoryBuilder;

// The tab in which a circuit is edited: tool bar above the board, the component library floating over the board's
// left, the message tiles over its right; it builds and owns the whole editing stack. Opening a circuit normalises
// its wires for display but saves nothing; the view is fitted to the items shortly after, once their blocks have
// been read. The items are made from
// the project's spec: while it is read in the background, the tab says so in place of the tool bar and the board.
class QtCircuitTab : public QtDesignTab<Circuit, DesignBoardCanvas, CircuitGraphics, MoveEditorController,
                                        CircuitEditor, CircuitEditorAdapter, CircuitToolBarController> {
public:
    QtCircuitTab(std::unique_ptr<ResourceTabControllerBase> controller, AssetManager* assets,
                 std::unique_ptr<ResourceDTO> resource, DesignClipboard& clipboard, UIGraphicsAccesoryBuilder* builder,
                 CircuitItemFactory& factory);
    // Takes the editing stack down, then the root widget with the board.
    ~QtCircuitTab() override;

    // Refreshes the editor's project facts, in the background; a board drawn before the tab was shown is fitted now.
    void loaded() override;
    // Once the board is drawn from the project's spec.
    void whenDrawn(std::function<void()> drawn) override;
    // Whether the tab still waits for the project's spec, showing that it is being read.
    bool isReadingSpec() const;
    // Keeps the tile column at the board row's right edge.
    void onResize();

    TileColumn& getTileColumn() { return *tileColumn; }
    CircuitLibrary* getLibrary() const { return library.get(); }

protected:
    void releaseToolBarExtras() override;
    void releaseExtraModes() override;

private:
    // Makes the circuit's items from the spec and shows the tool bar and the board in place of the note.
    void showCircuit(const std::shared_ptr<Circuit>& circuit, const ProjectSpec& spec);
    // Fits the view to the items once their blocks' sources, read beside the window, have given them their size.
    void fitOnceRead();
    // Lays the shown tab out at once and fits its board: its first frame shows the circuit fitted.
    void fitNow();

    // Shown while the spec is read; gone once the board shows.
    QPointer<QLabel> readingNote;
    // Told once the board is drawn (see whenDrawn).
    std::function<void()> onDrawn;
    // The board was drawn before the tab was shown: it is fitted as it is shown.
    bool fitWhenShown = false;
    // The board's keys, held back while there is no board to act on.
    std::function<void(KeyEvent)> heldKeys;
    std::unique_ptr<TileColumn> tileColumn;
    std::unique_ptr<WireEditorController> wire;
    std::unique_ptr<VerifyEditorController> verify;
    std::unique_ptr<ManualZoomEditorController> manualZoom;
    std::unique_ptr<ZoomFitEditorController> zoomFit;
    std::unique_ptr<CircuitLibrary> library;
    // Last, so that the deferred first zoom never reaches a closed tab.
    LifetimeGuard alive;
};
