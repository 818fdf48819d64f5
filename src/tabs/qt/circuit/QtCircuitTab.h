#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include "app/ResourceTabControllerBase.h"
#include "core/LifetimeGuard.h"
#include "editor/DesignEditor.h"
#include "editor/EditorAdapters.h"
#include "editor/modes/MoveEditorController.h"
#include "editor/modes/PlaceEditorController.h"
#include "editor/modes/ZoomEditorControllers.h"
#include "editor/qt/CircuitGraphics.h"
#include "editor/qt/DesignBoardCanvas.h"
#include "editor/qt/modes/VerifyEditorController.h"
#include "editor/qt/modes/WireEditorController.h"
#include "model/resources/ResourceDTO.h"
#include "tabs/qt/circuit/CircuitLibrary.h"
#include "tabs/qt/circuit/CircuitToolBarController.h"
#include "tabs/qt/circuit/QtToolBar.h"
#include "ui/ResourceTab.h"
#include "ui/qt/layout/QtHBoxLayoutNM.h"
#include "ui/qt/layout/QtVBoxLayoutNM.h"
#include "ui/qt/tiles/TileColumn.h"

class AssetManager;
class CircuitItemFactory;
class DesignClipboard;
class UIGraphicsAccesoryBuilder;

// The circuit tab's root widget: hands every key to the editor before the toolkit's own handling, and reports its
// resizes and its end to the tab.
class QtCircuitTabWidget : public QWidget {
public:
    QtCircuitTabWidget() : QWidget(nullptr) {}
    // Runs the end hook first, while the children (the board among them) still exist.
    ~QtCircuitTabWidget() override;

    CircuitEditorAdapter* adapter = nullptr;
    std::function<void()> resizeHook;
    std::function<void()> endHook;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The tab in which a circuit is edited: tool bar above the board, the component library floating over the board's
// left, the message tiles over its right; it builds and owns the whole editing stack. Opening a circuit normalises
// its wires for display but saves nothing; the view is fitted to the items shortly after.
class QtCircuitTab : public ResourceTab {
public:
    QtCircuitTab(std::unique_ptr<ResourceTabControllerBase> controller, AssetManager* assets,
                 std::unique_ptr<ResourceDTO> resource, DesignClipboard& clipboard, UIGraphicsAccesoryBuilder* builder,
                 CircuitItemFactory& factory);
    // Takes the editing stack down, then the root widget with the board.
    ~QtCircuitTab() override;

    QtCircuitTab(const QtCircuitTab&) = delete;
    QtCircuitTab& operator=(const QtCircuitTab&) = delete;

    void* getShowable() override;
    // Refreshes the editor's project facts.
    void loaded() override;
    // Keeps the tile column at the board row's right edge.
    void onResize();

    CircuitEditor* getEditor() const { return editor.get(); }
    CircuitEditorAdapter* getAdapter() const { return adapter.get(); }
    CircuitGraphics* getGraphics() const { return graphics.get(); }
    DesignBoardCanvas* getBoard() const { return board; }
    TileColumn& getTileColumn() { return *tileColumn; }
    CircuitLibrary* getLibrary() const { return library.get(); }
    CircuitToolBarController* getToolBarController() const { return toolBarController.get(); }
    QWidget* getBoardRow() const { return boardRow; }

private:
    // Destroys the editing stack, newest first; safe to run twice.
    void tearDown();

    AssetManager* assets;
    std::unique_ptr<ResourceTabControllerBase> controller;
    std::unique_ptr<ResourceDTO> resource;
    UIGraphicsAccesoryBuilder* builder;
    QPointer<QtCircuitTabWidget> root;
    QPointer<QtVBoxLayoutNM> rootLayout;
    std::unique_ptr<TileColumn> tileColumn;
    QPointer<QWidget> toolBarRow;
    QPointer<QtHBoxLayoutNM> toolBarRowLayout;
    QPointer<QWidget> boardRow;
    QPointer<QtHBoxLayoutNM> boardRowLayout;
    // Belongs to the board row; the stack is taken down before the row goes.
    QPointer<DesignBoardCanvas> board;
    std::unique_ptr<double> gridStep;
    std::unique_ptr<CircuitGraphics> graphics;
    std::unique_ptr<MoveEditorController> move;
    std::unique_ptr<PlaceEditorController> place;
    std::unique_ptr<WireEditorController> wire;
    std::unique_ptr<VerifyEditorController> verify;
    std::unique_ptr<ManualZoomEditorController> manualZoom;
    std::unique_ptr<ZoomFitEditorController> zoomFit;
    std::map<int, DesignEditorController*> controllers;
    std::unique_ptr<CircuitEditor> editor;
    std::unique_ptr<CircuitEditorAdapter> adapter;
    std::unique_ptr<QtToolBar> toolBar;
    std::unique_ptr<CircuitLibrary> library;
    std::unique_ptr<CircuitToolBarController> toolBarController;
    DesignClipboard* clipboard;
    // Last, so that the deferred first zoom never reaches a closed tab.
    LifetimeGuard alive;
};
