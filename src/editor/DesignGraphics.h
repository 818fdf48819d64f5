#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/LifetimeGuard.h"
#include "editor/DesignBoard.h"
#include "editor/EventPublishers.h"
#include "editor/WidgetPainter.h"
#include "model/items/DesignItem.h"
#include "model/items/Position.h"
#include "ui/UIShowable.h"

class AssetManager;
class Design;
class DesignEditorBase;
struct ProjectSpec;
class DesignItemFactory;
class UIGraphicsAccesoryBuilder;

// One placed widget: the editor's own copy of a design item and the painter that draws it. The painter reports input
// to the widget, which names the item and passes the event on to the graphics layer.
class WidgetBase : public WidgetEventsController<WidgetPainter*>, public WidgetEventsPublisher<std::string> {
public:
    // Takes the painter and points it at the widget's own copy of the item.
    WidgetBase(const DesignItem& source, std::unique_ptr<WidgetPainter> itsPainter);
    ~WidgetBase() override = default;

    WidgetBase(const WidgetBase&) = delete;
    WidgetBase& operator=(const WidgetBase&) = delete;

    // Passes the event on at once with the item's "Name".
    void receiveEvent(WidgetPainter* source, WidgetEvent event) override;
    virtual void highlight();
    virtual void unhighlight();
    virtual void hoover();
    virtual void setHint();
    virtual void removeHint();

    // The item's "Name" attribute; empty when it has none.
    std::string getName() const;

    // Controllers edit the item in place; the painter reads it.
    DesignItem item;
    // The item as it stood when the graphics last built the drawing from it. Edits change `item` before the commit
    // that draws them, so only this copy tells whether the drawing still shows the item.
    DesignItem drawn;
    std::unique_ptr<WidgetPainter> painter;
};

// The layer between a design document and its board: one placed widget per item, filed by the item's name; it
// names new items, snaps the cursor to the grid, opens the item dialog, and relays every board and widget event to
// the current editing mode one turn of the event loop later. A delivery still pending when the graphics goes is
// dropped, so input never reaches the modes of a closed tab.
class DesignGraphics : public UIShowable,
                       public WidgetEventsController<std::string>,
                       public WidgetEventsPublisher<std::string>,
                       public BoardEventsController,
                       public BoardEventsPublisher {
public:
    using Widgets = std::map<std::string, std::unique_ptr<WidgetBase>>;

    // Becomes the board's receiver. Board, grid step, asset manager, builder and factory must outlive the graphics.
    DesignGraphics(DesignBoard& board, double* gridStep, AssetManager& assetManager,
                   UIGraphicsAccesoryBuilder& accessoryBuilder, DesignItemFactory& itemFactory);
    ~DesignGraphics() override;

    DesignGraphics(const DesignGraphics&) = delete;
    DesignGraphics& operator=(const DesignGraphics&) = delete;

    // The tab shows the board; the graphics has no widget of its own.
    void* getShowable() override { return nullptr; }
    // Builds a widget for a copy of the item and files it under the item's "Name". A name that is already filed is
    // never dropped: the copy gets a fresh name of its kind (with a warning) and is filed under that.
    virtual WidgetBase* buildWidgetFromItem(DesignItem& item) = 0;
    // Deferred relays to the current mode.
    void receiveEvent(std::string name, WidgetEvent event) override;
    void receiveEvent(BoardEvent event) override;
    // A copy of the item with a fresh name of its kind, built and filed.
    virtual WidgetBase* createWidgetLike(DesignItem& item);
    virtual void updateWidget(WidgetBase* widget);
    virtual void refreshDesign();
    // A new, path-less design holding a copy of every widget's item under the widget's key.
    virtual std::unique_ptr<Design> getDesign();
    virtual DesignBoard* getBoard() = 0;
    // Handed to the editor at once.
    virtual void specialEvent(WidgetBase* widget, WidgetEvent event);

    // The board cursor rounded on each axis to the grid, halves away from zero.
    Position<double> getGridCursorPosition();
    // The prefix followed by the smallest number from 1 that no widget's "Name" holds.
    std::string generateName(const std::string& prefix);
    // A new item of that catalogue entry with a fresh name, at the factory's position.
    WidgetBase* createWidget(unsigned index);
    // The boxes that the board's drawing of the design covers, in design units: each widget's drawing (see
    // WidgetPainter::drawnBox), and whatever else a kind of board draws of its items.
    virtual std::vector<PlacedBox> drawnBoxes();
    // What a widget must keep within, from (0, 0), on a board with edges (the dashboard's, whose widgets would
    // otherwise lie where no one can reach them); none on a board without edges.
    virtual std::optional<BoardDimensions> getBoardExtent() { return std::nullopt; }
    // Moves the widgets alike, as little as it can, so that each lies wholly on the board (see shiftOntoBoard), and
    // draws those that moved at their new place. Nothing moves on a board without edges.
    void keepOnBoard(const std::vector<WidgetBase*>& placed);
    WidgetBase* getWidgetByName(const std::string& name);
    // Opens the item configuration window on the widget filed under that name; its confirmation runs the edit cycle.
    // The window needs the project's spec: while it is read the call returns, and the window opens once it is there,
    // for the part then filed under the name (none if it has gone), unless another part was asked for meanwhile. A
    // spec that could not be read is shown to the user instead.
    void editItemProperties(std::string name);

    // Takes every drawing off the board and empties the table.
    void clearWidgets();
    // One widget per item of the design, the same as clearing the table and building every item again: a widget
    // whose rebuild would give the same drawing (see canKeepWidget) stays, without highlight or hint, as a fresh one
    // would be; the others are erased and built. When an item is filed under a key other than its "Name" the whole
    // table is built again, so that renaming works as on a full build.
    void rebuildWidgets(const Design& source);
    // Whether building the item again would give the widget's drawing as it stands (compare with the widget's
    // `drawn`, not its `item`, which edits change in place); never, unless the kind says so.
    virtual bool canKeepWidget(const WidgetBase& widget, const DesignItem& source);
    // Around the keep checks of one rebuild, for what a kind finds once for all of them.
    virtual void beginKeepChecks() {}
    virtual void endKeepChecks() {}
    // Takes the widget's drawing off the board and drops it; false when nothing is filed under the name.
    bool removeWidget(const std::string& name);
    Widgets& getWidgets() { return widgets; }

    // What the modes show their windows and messages with.
    UIGraphicsAccesoryBuilder& getAccessoryBuilder() const { return *accessoryBuilder; }
    void setEditor(DesignEditorBase* designEditor) { editor = designEditor; }
    DesignEditorBase* getEditor() const { return editor; }
    // The current mode's receivers, as the editor sets them on a mode change; null detaches.
    void setModeController(WidgetEventsController<std::string>* widgetController,
                           BoardEventsController* boardController);
    WidgetEventsController<std::string>* getWidgetController() const { return widgetReceiver; }
    BoardEventsController* getBoardController() const { return boardReceiver; }

    using BoardEventsPublisher::onEvent;
    using WidgetEventsPublisher<std::string>::onEvent;

protected:
    // The build sequence shared by both kinds: the widget over a copy of the item, painted, wired, updated by the
    // kind, painted again, and filed. `paintBeforeUpdate` is the first paint, which painters whose drawing depends
    // only on the updated item may skip.
    WidgetBase* fileWidget(const DesignItem& item, std::unique_ptr<WidgetPainter> painter, bool paintBeforeUpdate);
    double mPx() const;

    DesignBoard* board;
    double* gridStep;
    AssetManager* assetManager;
    UIGraphicsAccesoryBuilder* accessoryBuilder;
    DesignItemFactory* itemFactory;
    Widgets widgets;
    DesignEditorBase* editor = nullptr;
    // Counts editItemProperties calls: a spec that arrives for an earlier one opens nothing.
    std::uint64_t itemWindowRequests = 0;
    // Last, so that it goes first: deliveries still queued then are dropped.
    LifetimeGuard alive;

private:
    void openItemWindow(const std::string& name, ProjectSpec spec);
};
