/*
 * Turns board, widget and key events into selection, dragging, resizing, clipboard and menu
 * actions on a design. A press records the cursor and the base positions or size, the moves that
 * follow are computed from those bases instead of adding up steps, and the release commits the
 * result. The selection is a set of names that are looked up again through the graphics whenever a
 * widget is needed, because a commit replaces the widget objects. A handled board or widget event
 * ends with a refresh of the design and then of the resize markers, which depend on the selection.
 */
#include "editor/modes/MoveEditorController.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "core/Logger.h"
#include "core/NumberText.h"
#include "editor/BoardExtent.h"
#include "editor/DesignBoard.h"
#include "editor/DesignClipboard.h"
#include "editor/DesignEditorBase.h"
#include "editor/DesignGraphics.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

namespace {

// Six decimals, with a point whatever the user's locale, as the design files hold sizes.
std::string formatSize(double value) {
    return ostrel::number_text::fixed(value, 6);
}

// For these markers the widget grows toward smaller x, so manageResize flips the sign of the
// horizontal drag and shifts the centre to the left.
bool isLeftMarker(BoardEventType type) {
    return type == BoardEventType::MarkerTopLeft || type == BoardEventType::MarkerBottomLeft ||
           type == BoardEventType::MarkerLeft;
}

// The vertical counterpart: y grows downwards, so dragging a top marker up gives a negative change
// that manageResize turns into growth.
bool isTopMarker(BoardEventType type) {
    return type == BoardEventType::MarkerTopLeft || type == BoardEventType::MarkerTop ||
           type == BoardEventType::MarkerTopRight;
}

} // namespace

MoveEditorController::MoveEditorController(DesignGraphics& graphics, DesignClipboard& clipboard,
                                           UIGraphicsAccesoryBuilder& accessoryBuilder)
    : graphics(graphics), clipboard(clipboard), accessoryBuilder(accessoryBuilder) {}

void MoveEditorController::start(EditorState) {
    // If the release of Control was not delivered here, the flag would stay on and each click
    // would toggle, so entering the mode clears it.
    multiSelect = false;
    // The selection outlives the other modes, whose looks (the wire mode's hints) may have taken its highlight.
    refreshSelection();
}

void MoveEditorController::stop() {}

// Widget pointers taken before this call are stale after it, so a caller that goes on afterwards
// has to look its widgets up by name again.
void MoveEditorController::commit() {
    if (DesignEditorBase* editor = graphics.getEditor()) {
        editor->graphicsUpdated();
    }
    graphics.refreshDesign();
}

void MoveEditorController::highlightWidget(const std::string& name) {
    if (WidgetBase* widget = graphics.getWidgetByName(name)) {
        widget->highlight();
    }
}

void MoveEditorController::unhighlightWidget(const std::string& name) {
    if (WidgetBase* widget = graphics.getWidgetByName(name)) {
        widget->unhighlight();
    }
}

void MoveEditorController::hooverWidget(const std::string& name) {
    if (WidgetBase* widget = graphics.getWidgetByName(name)) {
        widget->hoover();
    }
}

// The name is stored even when no widget answers to it, which is why the users of the selection
// check each lookup for null.
void MoveEditorController::selectWidget(const std::string& name) {
    highlightWidget(name);
    selection.insert(name);
}

void MoveEditorController::unselectWidget(const std::string& name) {
    unhighlightWidget(name);
    selection.erase(name);
}

// Takes the highlight off all widgets, not just the selected ones, so a hover look goes too. It
// also removes the rubber-band rectangle, so a caller that still wants one draws it afterwards.
void MoveEditorController::clearSelection() {
    graphics.getBoard()->clearRectangle();
    for (const auto& entry : graphics.getWidgets()) {
        entry.second->unhighlight();
    }
    selection.clear();
}

void MoveEditorController::refreshSelection() {
    for (const std::string& name : selection) {
        highlightWidget(name);
    }
}

void MoveEditorController::widgetsRebuilt() {
    for (auto name = selection.begin(); name != selection.end();) {
        // erase returns the iterator after the removed name, so the walk stays valid while names
        // without a widget drop out.
        name = graphics.getWidgetByName(*name) == nullptr ? selection.erase(name) : std::next(name);
    }
    refreshSelection();
}

void MoveEditorController::selectAll() {
    std::vector<std::string> names;
    for (const auto& entry : graphics.getWidgets()) {
        names.push_back(entry.second->getName());
    }
    for (const std::string& name : names) {
        selectWidget(name);
    }
}

// The points a and b are any two opposite corners, as min and max sort them, and the border counts
// as inside. With a = (10, 2) and b = (4, 8), the point (4, 5) is contained.
bool MoveEditorController::widgetIsContained(Position<double> a, Position<double> b, Position<double> p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Builds the selection anew on each call, so widgets that fall out of a shrinking rectangle are
// released. The test looks at the item's centre alone: a widget whose box sticks out of the
// rectangle is still taken.
void MoveEditorController::selectEnclosedWidgets(Position<double> a, Position<double> b) {
    clearSelection();
    std::vector<std::string> enclosed;
    for (const auto& entry : graphics.getWidgets()) {
        const DesignItem& item = entry.second->item;
        if (widgetIsContained(a, b, {item.x, item.y})) {
            enclosed.push_back(entry.second->getName());
        }
    }
    for (const std::string& name : enclosed) {
        selectWidget(name);
    }
}

// Must run once the selection for a drag is settled, because the drag skips names that have no
// base position. Adding the whole cursor displacement to these bases keeps the spacing between the
// widgets and stops rounding or edge corrections from piling up.
void MoveEditorController::saveBasePositions() {
    basePositions.clear();
    for (const std::string& name : selection) {
        if (WidgetBase* widget = graphics.getWidgetByName(name)) {
            basePositions[name] = {widget->item.x, widget->item.y};
        }
    }
}

void MoveEditorController::deleteWidget(const std::string& name) {
    graphics.removeWidget(name);
}

void MoveEditorController::deleteSelection() {
    // With nothing selected there is no edit: a save and an undo step would only push a real step out of the history.
    if (selection.empty()) {
        return;
    }
    for (const std::string& name : selection) {
        deleteWidget(name);
    }
    // Emptied before the commit, so that the rebuild meets no names of removed widgets. The single
    // commit after the loop makes the whole deletion one edit.
    selection.clear();
    commit();
}

// The markers belong to a single selected widget that is resizable; in any other case, a name that
// is no longer found included, they are hidden. Has to run after a change of selection, position
// or size, or the markers would stay at the old box.
void MoveEditorController::updateMarkers() {
    DesignBoard* board = graphics.getBoard();
    if (selection.size() == 1) {
        WidgetBase* widget = graphics.getWidgetByName(*selection.begin());
        if (widget != nullptr && widget->item.spec.resizable) {
            board->showResizeMarkers({widget->item.x, widget->item.y}, widget->item.spec.width,
                                     widget->item.spec.height);
            return;
        }
    }
    board->hideResizeMarkers();
}

void MoveEditorController::rotateWidget(const std::string& name) {
    if (WidgetBase* widget = graphics.getWidgetByName(name)) {
        std::complex<double>& turn = widget->item.orientation;
        bool turned = false;
        if (widget->item.spec.rotatable) {
            // Multiplying by i is a quarter turn: 1 becomes i, then -1, then -i, then 1 again. An
            // item that is both rotatable and flippable takes this branch.
            turn = {-turn.imag(), turn.real()};
            turned = true;
        } else if (widget->item.spec.flippable) {
            // An item that can only be flipped gets a half turn, a multiplication by -1, so two
            // calls bring it back.
            turn = {-turn.real(), -turn.imag()};
            turned = true;
        }
        if (turned) {
            commit();
        }
    }
    // The commit has replaced the widgets, so the looks are restored by name. The parameter may
    // itself refer to an entry of the selection, which a rebuild can erase, so it must not be read
    // after the commit.
    refreshSelection();
    updateMarkers();
}

// Recomputes the size and centre from the values stored at the marker press, so repeated events do
// not accumulate. Without a resize in progress, or with anything but one selected widget, the
// event is ignored.
void MoveEditorController::manageResize(BoardEvent event) {
    if (selection.size() != 1 || !resizing) {
        return;
    }
    WidgetBase* widget = graphics.getWidgetByName(*selection.begin());
    if (widget == nullptr) {
        return;
    }
    const BoardEventType type = event.type;
    DesignItemSpec& spec = widget->item.spec;
    const double w0 = resizeBaseSize[0];
    const double h0 = resizeBaseSize[1];
    ostrel::log << ostrel::INFO << "Resizing" << std::endl;
    const Position<double> cursor = graphics.getGridCursorPosition();
    // Sizes change by even numbers of grid steps, so that the centre stays on the grid.
    double dX = 2.0 * std::round((cursor.x - resizeStart.x) * 0.5);
    // Halving before the rounding and doubling after it gives the even number: a cursor moved by 3
    // gives 4, by -3 gives -4, and by less than 1 gives 0.
    double dY = 2.0 * std::round((cursor.y - resizeStart.y) * 0.5);
    ostrel::log << ostrel::INFO << "delta: " << dX << " " << dY << std::endl;
    // A marker in the middle of a side changes one axis only, so cursor drift along the other axis
    // is dropped; corner markers keep both.
    if (type == BoardEventType::MarkerRight || type == BoardEventType::MarkerLeft) {
        dY = 0.0;
    }
    if (type == BoardEventType::MarkerTop || type == BoardEventType::MarkerBottom) {
        dX = 0.0;
    }
    const bool left = isLeftMarker(type);
    const bool top = isTopMarker(type);
    // After these sign changes a positive dX or dY means growth, whichever side is dragged, and
    // the limits below can treat both sides alike.
    if (left) {
        dX = -dX;
    }
    if (top) {
        dY = -dY;
    }
    // On a board with edges the side dragged stops at the edge, so that the widget stays where it can be reached.
    if (const std::optional<BoardDimensions> extent = graphics.getBoardExtent()) {
        const Position<double> base = resizeBasePosition;
        // The second argument is the room between the dragged side and its edge. With a centre at
        // x = 20 and a width of 10, the left side has 15 units, and on a board 100 wide the right
        // side has 75.
        dX = growthWithinBoard(dX, left ? base.x - w0 / 2.0 : extent->width - (base.x + w0 / 2.0));
        dY = growthWithinBoard(dY, top ? base.y - h0 / 2.0 : extent->height - (base.y + h0 / 2.0));
    }
    // Limits the change so that the new size stays between minimum and maximum. With a width of
    // 10, a minimum of 6 and dX = -8, the change becomes -4 and the width 6.
    const double dW = std::min(std::max(spec.minWidth - w0, dX), spec.maxWidth - w0);
    const double dH = std::min(std::max(spec.minHeight - h0, dY), spec.maxHeight - h0);
    const double newW = w0 + dW;
    const double newH = h0 + dH;
    // Moving the centre by half the change keeps the opposite side in place. A width of 10 centred
    // at 20 and dragged by 4 at the right becomes 14 centred at 22, and the left side stays at 15.
    const double x = left ? resizeBasePosition.x - dW / 2.0 : resizeBasePosition.x + dW / 2.0;
    const double y = top ? resizeBasePosition.y - dH / 2.0 : resizeBasePosition.y + dH / 2.0;
    ostrel::log << ostrel::INFO << "new_pos: " << x << " " << y << " new_size " << newW << " " << newH << std::endl;
    widget->item.x = x;
    widget->item.y = y;
    widget->painter->updatePosition();
    if (spec.acceptsWidth(newW)) {
        // The attribute and the spec hold the same width, one as text and the other as a number,
        // so they are changed together.
        widget->item.attributes["dim_x"] = formatSize(newW);
        spec.width = newW;
    }
    if (spec.acceptsHeight(newH)) {
        widget->item.attributes["dim_y"] = formatSize(newH);
        spec.height = newH;
    }
    widget->painter->updateSize();
    // The moves only redraw the widget; the release of the marker commits the whole resize as one
    // edit.
    widget->painter->paint();
}

// Hands over copies of the items, so later edits of the widgets do not reach them. An empty
// selection still calls the clipboard, with an empty list.
void MoveEditorController::copySelectionToClipboard() {
    std::vector<DesignItem> items;
    for (const std::string& name : selection) {
        if (WidgetBase* widget = graphics.getWidgetByName(name)) {
            items.push_back(widget->item);
        }
    }
    clipboard.copy(std::move(items));
}

void MoveEditorController::copyWidgetToClipboard(const std::string& name) {
    if (WidgetBase* widget = graphics.getWidgetByName(name)) {
        clipboard.copy({widget->item});
    }
}

void MoveEditorController::pasteClipboard() {
    std::vector<DesignItem> items = clipboard.get();
    if (items.empty()) {
        return;
    }
    const Position<double> origin = graphics.getGridCursorPosition();
    std::vector<WidgetBase*> pasted;
    for (DesignItem& item : items) {
        // The clipboard's positions serve as offsets from the cursor: an item at (-2, 0) pasted
        // with the cursor at (10, 5) lands at (8, 5).
        item.x += origin.x;
        item.y += origin.y;
        if (WidgetBase* widget = graphics.createWidgetLike(item)) {
            pasted.push_back(widget);
        }
    }
    // Handed over in one call, as in a drag, so that the pasted widgets are corrected as a group.
    // This must come before the commit, which makes the collected pointers stale.
    graphics.keepOnBoard(pasted);
    // Committed at once: a paste left on the widgets only would be lost on closing the tab or on the next undo.
    commit();
}

// A move serves either a drag or the rubber band, and the drag wins when both flags are set. Event
// types without a case of their own, such as the marker drags, go to manageResize.
void MoveEditorController::receiveEvent(BoardEvent event) {
    switch (event.type) {
    case BoardEventType::LeftPress:
        dragging = false;
        rubberBand = true;
        rubberStart = graphics.getGridCursorPosition();
        clearSelection();
        break;
    case BoardEventType::RightPress:
        dragging = false;
        clearSelection();
        break;
    case BoardEventType::LeftRelease:
        dragging = false;
        rubberBand = false;
        graphics.getBoard()->clearRectangle();
        break;
    case BoardEventType::RightRelease:
    case BoardEventType::Wheel:
        break;
    case BoardEventType::Move:
        if (dragging) {
            // This flag makes the later release commit the new positions instead of treating the
            // press as a plain click.
            moved = true;
            const Position<double> cursor = graphics.getGridCursorPosition();
            const double dx = cursor.x - dragStart.x;
            const double dy = cursor.y - dragStart.y;
            std::vector<WidgetBase*> dragged;
            for (const std::string& name : selection) {
                WidgetBase* widget = graphics.getWidgetByName(name);
                const auto base = basePositions.find(name);
                // A name without a base position was not selected when the drag began, so its
                // widget stays where it is.
                if (widget == nullptr || base == basePositions.end()) {
                    continue;
                }
                widget->item.x = base->second.x + dx;
                widget->item.y = base->second.y + dy;
                widget->painter->updatePosition();
                dragged.push_back(widget);
            }
            // The selection stops at the board's edges as one.
            graphics.keepOnBoard(dragged);
        } else if (rubberBand) {
            // The moving corner takes the plain cursor position, not the grid one used for the
            // start, so the rectangle follows the cursor between grid steps.
            const Position<double> cursor = graphics.getBoard()->getCursorPosition();
            selectEnclosedWidgets(rubberStart, cursor);
            // Drawn after the selection is rebuilt, because clearSelection, called on the way,
            // removes the rectangle.
            graphics.getBoard()->drawRectangle(rubberStart, cursor);
        }
        break;
    case BoardEventType::MarkerPress:
        ostrel::log << ostrel::INFO << "Resizing started" << std::endl;
        if (selection.size() == 1) {
            WidgetBase* widget = graphics.getWidgetByName(*selection.begin());
            if (widget != nullptr && widget->item.spec.resizable) {
                // The flag is set together with the start values that manageResize reads, so a
                // resize does not begin from those of an earlier one.
                resizing = true;
                resizeStart = graphics.getGridCursorPosition();
                resizeBaseSize = {widget->item.spec.width, widget->item.spec.height};
                resizeBasePosition = {widget->item.x, widget->item.y};
            }
        }
        break;
    case BoardEventType::MarkerRelease:
        ostrel::log << ostrel::INFO << "Resizing ended" << std::endl;
        // Cleared before the commit, so that marker events arriving afterwards no longer change
        // the widget. The new size is already in the item and only needs committing.
        resizing = false;
        commit();
        break;
    default:
        manageResize(event);
        break;
    }
    graphics.refreshDesign();
    updateMarkers();
}

// Handles input on one widget: hover looks, clicks, dragging, the context menu and the item
// dialog. A widget without a name attribute is logged and still handled, whereas an event for an
// unknown widget is dropped.
void MoveEditorController::receiveEvent(std::string eventName, WidgetEvent event) {
    WidgetBase* widget = graphics.getWidgetByName(eventName);
    if (widget == nullptr) {
        return;
    }
    if (widget->item.attributes.empty()) {
        ostrel::log << ostrel::ERROR << "Widget has no name" << std::endl;
    } else if (widget->item.attributes.count("Name") == 0) {
        ostrel::log << ostrel::ERROR << "Widget has no Name" << std::endl;
    }
    const std::string name = widget->getName();
    // This relies on the order of the WidgetEvent values: those after Move go to the graphics and
    // skip the refresh and the marker update below.
    if (static_cast<int>(event) > static_cast<int>(WidgetEvent::Move)) {
        graphics.specialEvent(widget, event);
        return;
    }
    // With Control held, a press toggles this one widget, leaves the rest of the selection alone
    // and starts no drag.
    if (multiSelect && event == WidgetEvent::LeftPress) {
        if (isWidgetSelected(name)) {
            unselectWidget(name);
        } else {
            selectWidget(name);
        }
    } else if (multiSelect && event == WidgetEvent::LeftRelease) {
        // Releases end nothing while Control is held.
    } else {
        switch (event) {
        case WidgetEvent::HoverEnter:
            if (!isWidgetSelected(name)) {
                hooverWidget(name);
            }
            ostrel::log << ostrel::INFO << "Enter event" << std::endl;
            break;
        case WidgetEvent::HoverLeave:
            if (!isWidgetSelected(name)) {
                unhighlightWidget(name);
            }
            break;
        case WidgetEvent::LeftPress:
            dragging = true;
            dragStart = graphics.getGridCursorPosition();
            moved = false;
            pressedName = name;
            // Pressing a widget that is already selected keeps the whole selection, so a group can
            // be dragged by any of its members. If no move follows, the release narrows the
            // selection to the pressed widget.
            if (!isWidgetSelected(name)) {
                clearSelection();
                selectWidget(name);
            }
            saveBasePositions();
            break;
        case WidgetEvent::RightPress:
            // A right press inside a group keeps the group, so that the menu can act on all of it.
            if (!isWidgetSelected(name)) {
                clearSelection();
                selectWidget(name);
            }
            rightClickWidgetMenu(widget);
            break;
        case WidgetEvent::LeftRelease:
            if (moved) {
                commit();
                // The commit rebuilt the widgets, so the highlight is put back by name.
                refreshSelection();
            } else if (!pressedName.empty()) {
                clearSelection();
                selectWidget(pressedName);
                // Forgetting the name is what lets a further release without a press pass without
                // touching the selection.
                pressedName.clear();
            }
            // A release without its press (the second of a double click) leaves the selection alone: the part
            // double-clicked stays selected for the keys that follow its window.
            dragging = false;
            moved = false;
            break;
        case WidgetEvent::DoubleClick:
            // If the dialog takes the mouse release, a drag left running would carry the selection
            // along with the next cursor move.
            dragging = false;
            graphics.editItemProperties(name);
            break;
        default:
            break;
        }
    }
    graphics.refreshDesign();
    updateMarkers();
}

// Control itself is followed on both press and release, while the commands run on press only. The
// modifiers must equal Control exactly, so a combination with another modifier triggers none of
// the letter commands.
void MoveEditorController::keyEvent(KeyEvent key) {
    if (key.code == KeyCode::Control) {
        multiSelect = !key.released;
    } else if (key.code == KeyCode::Delete && !key.released) {
        deleteSelection();
    } else if (key.modifiers == KeyModifier::Control && !key.released) {
        if (key.code == KeyCode::letter('R')) {
            if (selection.size() == 1) {
                rotateWidget(*selection.begin());
            }
        } else if (key.code == KeyCode::letter('C')) {
            copySelectionToClipboard();
        } else if (key.code == KeyCode::letter('V')) {
            pasteClipboard();
        } else if (key.code == KeyCode::letter('A')) {
            selectAll();
        }
    }
    graphics.refreshDesign();
}

// The menu actions capture this, so an entry has to be built here, behind the lifetime guard, and
// not put into a request directly.
ContextMenuItem MoveEditorController::menuEntry(const std::string& label, std::function<void()> action) const {
    return {label, alive.wrap(std::move(action))};
}

// Menu entries name their widget: a commit between opening the menu and choosing rebuilds every widget.
void MoveEditorController::rightClickWidgetMenu(WidgetBase* widget) {
    const std::string name = widget->getName();
    ContextMenuRequest request;
    // Editing and rotating work on one widget, so a larger selection gets neither entry and its
    // copy takes all selected items.
    if (selection.size() <= 1) {
        request.items.push_back(menuEntry("Edit", [this, name]() { graphics.editItemProperties(name); }));
        request.items.push_back(menuEntry("Copy", [this, name]() { copyWidgetToClipboard(name); }));
        request.items.push_back(menuEntry("Rotate", [this, name]() { rotateWidget(name); }));
    } else {
        request.items.push_back(menuEntry("Copy", [this]() { copySelectionToClipboard(); }));
    }
    // Acts on the selection as it stands when the entry is chosen; the right press has already put
    // the clicked widget into it.
    request.items.push_back(menuEntry("Remove", [this]() { deleteSelection(); }));
    accessoryBuilder.createContextMenu(request);
}

void MoveEditorController::rightClickBackgroundMenu() {
    ContextMenuRequest request;
    request.items.push_back(menuEntry("Select All", [this]() { selectAll(); }));
    request.items.push_back(menuEntry("Paste", [this]() { pasteClipboard(); }));
    accessoryBuilder.createContextMenu(request);
}

void MonitorMoveEditorController::rightClickWidgetMenu(WidgetBase* widget) {
    const std::string name = widget->getName();
    ContextMenuRequest request;
    if (selection.size() <= 1) {
        request.items.push_back(menuEntry("Edit", [this, name]() { graphics.editItemProperties(name); }));
    }
    // Copying stays with the clicked widget even when several are selected, while removal still
    // takes the whole selection.
    request.items.push_back(menuEntry("Copy", [this, name]() { copyWidgetToClipboard(name); }));
    request.items.push_back(menuEntry("Remove", [this]() { deleteSelection(); }));
    accessoryBuilder.createContextMenu(request);
}
