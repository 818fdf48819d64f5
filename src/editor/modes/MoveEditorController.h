#pragma once

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "core/LifetimeGuard.h"
#include "editor/DesignEditorController.h"
#include "model/items/Position.h"
#include "ui/ContextMenuItem.h"

class DesignClipboard;
class DesignGraphics;
class UIGraphicsAccesoryBuilder;
class WidgetBase;

// The move mode of both editors: hover feedback, single, Control and rubber-band selection, dragging the selection
// on the grid, resizing one resizable widget with its markers, rotation, deletion, select-all, copy and paste, the
// item dialog and the context menus. Widgets are kept by name only: every commit rebuilds them all.
class MoveEditorController : public DesignEditorController {
public:
    MoveEditorController(DesignGraphics& graphics, DesignClipboard& clipboard,
                         UIGraphicsAccesoryBuilder& accessoryBuilder);
    ~MoveEditorController() override = default;

    MoveEditorController(const MoveEditorController&) = delete;
    MoveEditorController& operator=(const MoveEditorController&) = delete;

    void receiveEvent(std::string name, WidgetEvent event) override;
    void start(EditorState state) override;
    void stop() override;
    void keyEvent(KeyEvent key) override;
    // The selection keeps the names that are still filed and is highlighted again: keys act on the selection, so
    // it is always what the board shows selected.
    void widgetsRebuilt() override;
    virtual void rightClickWidgetMenu(WidgetBase* widget);
    virtual void rightClickBackgroundMenu();
    void receiveEvent(BoardEvent event) override;

    bool isWidgetSelected(const std::string& name) const { return selection.count(name) != 0; }
    void highlightWidget(const std::string& name);
    void unhighlightWidget(const std::string& name);
    void hooverWidget(const std::string& name);
    void selectWidget(const std::string& name);
    void unselectWidget(const std::string& name);
    void clearSelection();
    void refreshSelection();
    void selectAll();
    static bool widgetIsContained(Position<double> a, Position<double> b, Position<double> p);
    void selectEnclosedWidgets(Position<double> a, Position<double> b);
    void saveBasePositions();
    void deleteWidget(const std::string& name);
    // Removes the selected widgets and commits; nothing at all happens when nothing is selected.
    void deleteSelection();
    void updateMarkers();
    void rotateWidget(const std::string& name);
    void manageResize(BoardEvent event);
    void copySelectionToClipboard();
    // Copies the one named widget's item.
    void copyWidgetToClipboard(const std::string& name);
    // Places the clipboard's items around the grid cursor under fresh names and commits at once, so that the paste
    // is saved and undone as one step.
    void pasteClipboard();

    const std::set<std::string>& getSelection() const { return selection; }

protected:
    // The edit cycle, skipped when the graphics has no editor, then the graphics' refresh.
    void commit();
    // A menu action that runs only while this controller lives.
    ContextMenuItem menuEntry(const std::string& label, std::function<void()> action) const;

    bool dragging = false;
    bool moved = false;
    bool rubberBand = false;
    bool resizing = false;
    bool multiSelect = false;
    std::string pressedName;
    Position<double> dragStart;
    Position<double> resizeStart;
    std::array<double, 2> resizeBaseSize{0.0, 0.0};
    Position<double> resizeBasePosition;
    Position<double> rubberStart;
    std::map<std::string, Position<double>> basePositions;
    std::set<std::string> selection;
    DesignGraphics& graphics;
    DesignClipboard& clipboard;
    UIGraphicsAccesoryBuilder& accessoryBuilder;
    // Last, so that menu entries chosen after the tab has closed do nothing.
    LifetimeGuard alive;
};

// The move mode of the dashboard editor: its widget menu has no "Rotate", and "Copy" copies the right-clicked
// widget only.
class MonitorMoveEditorController : public MoveEditorController {
public:
    using MoveEditorController::MoveEditorController;
    void rightClickWidgetMenu(WidgetBase* widget) override;
};
