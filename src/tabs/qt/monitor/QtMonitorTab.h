#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include "app/ResourceTabControllerBase.h"
#include "editor/DesignEditor.h"
#include "editor/EditorAdapters.h"
#include "editor/modes/MoveEditorController.h"
#include "editor/modes/PlaceEditorController.h"
#include "editor/qt/DesignBoardFrame.h"
#include "editor/qt/MonitorGraphics.h"
#include "model/resources/ResourceDTO.h"
#include "tabs/qt/circuit/QtToolBar.h"
#include "tabs/qt/monitor/MonitorToolBarController.h"
#include "ui/ResourceTab.h"
#include "ui/qt/layout/QtHBoxLayoutNM.h"
#include "ui/qt/layout/QtVBoxLayoutNM.h"

class AssetManager;
class DesignClipboard;
class MonitorItemFactory;
class UIGraphicsAccesoryBuilder;

// The monitor tab's root widget: hands every key to the editor before the toolkit's own handling, and reports its
// end to the tab.
class QtMonitorTabWidget : public QWidget {
public:
    QtMonitorTabWidget() : QWidget(nullptr) {}
    // Runs the end hook first, while the children (the board among them) still exist.
    ~QtMonitorTabWidget() override;

    MonitorEditorAdapter* adapter = nullptr;
    std::function<void()> endHook;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

// The tab in which a dashboard is edited: the tool bar that picks the kind of widget to place, above the board on
// which every widget shows as an inert preview in its frame. It builds and owns the whole editing stack. Opening a
// dashboard saves nothing; the editor starts in the move mode.
class QtMonitorTab : public ResourceTab {
public:
    QtMonitorTab(std::unique_ptr<ResourceTabControllerBase> controller, AssetManager* assets,
                 std::unique_ptr<ResourceDTO> resource, DesignClipboard& clipboard, UIGraphicsAccesoryBuilder* builder,
                 MonitorItemFactory& factory);
    // Takes the editing stack down, then the root widget with the board.
    ~QtMonitorTab() override;

    QtMonitorTab(const QtMonitorTab&) = delete;
    QtMonitorTab& operator=(const QtMonitorTab&) = delete;

    void* getShowable() override;

    MonitorEditor* getEditor() const { return editor.get(); }
    MonitorEditorAdapter* getAdapter() const { return adapter.get(); }
    MonitorGraphics* getGraphics() const { return graphics.get(); }
    MonitorMoveEditorController& getMoveController() const { return *move; }
    DesignBoardFrame* getBoard() const { return board; }
    MonitorToolBarController* getToolBarController() const { return toolBarController.get(); }
    QtToolBar* getToolBar() const { return toolBar.get(); }
    QWidget* getBoardRow() const { return boardRow; }

private:
    // Destroys the editing stack, newest first; safe to run twice.
    void tearDown();

    AssetManager* assets;
    std::unique_ptr<ResourceTabControllerBase> controller;
    std::unique_ptr<ResourceDTO> resource;
    UIGraphicsAccesoryBuilder* builder;
    QPointer<QtMonitorTabWidget> root;
    QPointer<QtVBoxLayoutNM> rootLayout;
    QPointer<QWidget> toolBarRow;
    QPointer<QtHBoxLayoutNM> toolBarRowLayout;
    QPointer<QWidget> boardRow;
    QPointer<QtHBoxLayoutNM> boardRowLayout;
    // Belongs to the board row; the stack is taken down before the row goes.
    QPointer<DesignBoardFrame> board;
    std::unique_ptr<double> gridStep;
    std::unique_ptr<MonitorGraphics> graphics;
    std::unique_ptr<MonitorMoveEditorController> move;
    std::unique_ptr<PlaceEditorController> place;
    std::map<int, DesignEditorController*> controllers;
    std::unique_ptr<MonitorEditor> editor;
    std::unique_ptr<MonitorEditorAdapter> adapter;
    std::unique_ptr<QtToolBar> toolBar;
    std::unique_ptr<MonitorToolBarController> toolBarController;
    DesignClipboard* clipboard;
};
