#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/LifetimeGuard.h"
#include "editor/DesignEditor.h"
#include "editor/modes/PlaceEditorController.h"
#include "model/resources/ResourceDTO.h"
#include "tabs/qt/QtDesignTabWidget.h"
#include "tabs/qt/SpecReadingNote.h"
#include "tabs/qt/UnwrittenNote.h"
#include "tabs/qt/circuit/QtToolBar.h"
#include "ui/AssetManager.h"
#include "ui/tabs/ResourceTab.h"
#include "ui/tabs/ResourceTabControllerBase.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

class DesignClipboard;
class UIGraphicsAccesoryBuilder;

// What the circuit and monitor tabs have in common: the root widget with the tool bar row above the board row, and
// the editing stack (graphics, move and place modes, editor, adapter, tool bar and its controller) that the tab owns.
// The arguments name the tab's document, board, graphics, move mode, editor, adapter and tool bar controller.
//
// Either the tab or its root widget may go first. The stack always goes newest first and before the board, which
// belongs to the board row: a tab's destructor calls closeTab() while its own parts still exist.
template <class Document, class Board, class Graphics, class MoveController, class Editor, class Adapter,
          class ToolBarController>
class QtDesignTab : public ResourceTab {
public:
    ~QtDesignTab() override { closeTab(); }

    QtDesignTab(const QtDesignTab&) = delete;
    QtDesignTab& operator=(const QtDesignTab&) = delete;

    void* getShowable() override { return static_cast<QWidget*>(root.data()); }

    Editor* getEditor() const { return editor.get(); }
    Adapter* getAdapter() const { return adapter.get(); }
    Graphics* getGraphics() const { return graphics.get(); }
    Board* getBoard() const { return board; }
    ToolBarController* getToolBarController() const { return toolBarController.get(); }
    QtToolBar* getToolBar() const { return toolBar.get(); }
    QWidget* getBoardRow() const { return boardRow; }

    // Between the tool bar and the board.
    void showUnwrittenNote(const std::string& note) override {
        unwritten_note::show(unwrittenNote, rootLayout, 1, note, *assets);
    }

protected:
    // Builds the root widget, its two rows, the board and the tool bar; the tab builds the rest of the stack.
    QtDesignTab(std::unique_ptr<ResourceTabControllerBase> tabController, AssetManager* assetManager,
                std::unique_ptr<ResourceDTO> resourceHandle, DesignClipboard& designClipboard,
                UIGraphicsAccesoryBuilder* accessoryBuilder)
        : assets(assetManager), controller(std::move(tabController)), resource(std::move(resourceHandle)),
          builder(accessoryBuilder), clipboard(&designClipboard) {
        fileFollower = controller.get();
        controller->setTab(this);
        root = new QtDesignTabWidget();
        rootLayout = new QtVBoxLayoutNM(root);
        toolBarRow = new QWidget();
        toolBarRowLayout = new QtHBoxLayoutNM(toolBarRow);
        boardRow = new QWidget();
        boardRowLayout = new QtHBoxLayoutNM(boardRow);
        board = new Board(*assets, static_cast<double>(assets->getmPx()));
        gridStep = std::make_unique<double>(1.0);
        toolBar = std::make_unique<QtToolBar>();
    }

    // The opened document; an empty one keeps the tab usable should any other kind of resource arrive.
    std::shared_ptr<Document> openedDocument() const {
        std::shared_ptr<Document> document =
            resource ? std::dynamic_pointer_cast<Document>(resource->resource) : std::shared_ptr<Document>();
        return document ? document : std::make_shared<Document>();
    }

    // Once the tab has built its editor, adapter and tool bar controller: wires keys and editor states to them,
    // lays out the rows and lets the root widget's end take the stack down.
    void connectStack() {
        ToolBarController* bar = toolBarController.get();
        editor->addCallback([bar](const EditorState& state) { bar->editorStateUpdate(state); });
        Adapter* keys = adapter.get();
        root->keyHandler = [keys](KeyEvent key) { keys->getKeyEvent(key); };

        rootLayout->addWidget(toolBarRow);
        rootLayout->addWidget(boardRow);
        toolBarRowLayout->addWidget(static_cast<QWidget*>(toolBar->getShowable()));
        boardRowLayout->addWidget(board);
        root->endHook = [this]() { tearDownStack(); };
        editor->setSpecWaitListener([this](bool waiting) { showSpecWait(waiting); });
    }

    // While a part's window or a check waits for the project's circuits to be read, a note over the board's top
    // says so; the board goes on taking input. Most reads are over at once (a saved circuit is read again): the
    // note shows only for one that is not, so that it does not flicker.
    void showSpecWait(bool waiting) {
        if (!waiting) {
            delete specWaitNote.data();
            return;
        }
        assets->executeAfter(spec_reading_note::kWaitShownAfterMilliseconds, specWaitLifetime, [this] {
            if (editor && editor->isWaitingForSpec() && !specWaitNote && boardRow) {
                specWaitNote = spec_reading_note::make(*assets);
                specWaitNote->setParent(boardRow);
                specWaitNote->adjustSize();
                specWaitNote->move((boardRow->width() - specWaitNote->width()) / 2, assets->getmPx());
                specWaitNote->raise();
                specWaitNote->show();
            }
        });
    }

    // Takes the stack down, then the root widget with the board; safe to run twice.
    void closeTab() {
        if (root) {
            root->endHook = nullptr;
        }
        tearDownStack();
        // The tab area only hides a closed tab's widget; the board and the rows go with it.
        delete root.data();
    }

    // The tab's own parts that hang on the adapter beside the tool bar, released after the tool bar controller.
    virtual void releaseToolBarExtras() {}
    // The tab's own modes beyond move and place, released after the editor, newest first.
    virtual void releaseExtraModes() {}

    AssetManager* assets;
    std::unique_ptr<ResourceTabControllerBase> controller;
    std::unique_ptr<ResourceDTO> resource;
    UIGraphicsAccesoryBuilder* builder;
    DesignClipboard* clipboard;
    QPointer<QtDesignTabWidget> root;
    QPointer<QtVBoxLayoutNM> rootLayout;
    QPointer<QWidget> toolBarRow;
    QPointer<QtHBoxLayoutNM> toolBarRowLayout;
    QPointer<QWidget> boardRow;
    QPointer<QtHBoxLayoutNM> boardRowLayout;
    // Belongs to the board row; the stack is taken down before the row goes.
    QPointer<Board> board;
    std::unique_ptr<double> gridStep;
    std::unique_ptr<Graphics> graphics;
    std::unique_ptr<MoveController> move;
    std::unique_ptr<PlaceEditorController> place;
    std::map<int, DesignEditorController*> controllers;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<Adapter> adapter;
    std::unique_ptr<QtToolBar> toolBar;
    std::unique_ptr<ToolBarController> toolBarController;
    // Shown over the board while the editor waits for the project's spec; belongs to the board row.
    QPointer<QLabel> specWaitNote;
    // Drops the note's deferred showing once the tab has gone.
    LifetimeGuard specWaitLifetime;
    // Shown while the tab's edits wait for their disk; belongs to the root widget.
    QPointer<QLabel> unwrittenNote;

private:
    // Destroys the editing stack, newest first; safe to run twice.
    void tearDownStack() {
        if (root) {
            root->keyHandler = nullptr;
            root->resizeHook = nullptr;
        }
        toolBarController.reset();
        releaseToolBarExtras();
        toolBar.reset();
        adapter.reset();
        editor.reset();
        controllers.clear();
        releaseExtraModes();
        place.reset();
        move.reset();
        graphics.reset();
    }
};
