/*
 * Draws wires from presses on the board, on existing wires and on nodes. While wiring is set,
 * legStart and corner hold the first leg of the preview and the cursor or target ends the second;
 * all positions are in design units until placeLine scales them. New wires are shaped first and
 * then committed, which tells the editor and refreshes the design. After a commit, widgets have to
 * be looked up anew, so hints are remembered by wire name or node position, not by pointer.
 */
#include "editor/qt/modes/WireEditorController.h"

#include <QGraphicsLineItem>
#include <QLineF>

#include <limits>

#include "editor/DesignBoard.h"
#include "editor/DesignEditorBase.h"
#include "editor/modes/WireRouting.h"
#include "editor/qt/CircuitGraphics.h"
#include "editor/qt/painters/NodePainter.h"

namespace {

// Catalogue entry of the wire kind.
constexpr unsigned wireIndex = 1;

// Scales design units to scene pixels: with mPx 10, the point (2, 3) lands at (20, 30).
void placeLine(QGraphicsLineItem* line, Position<double> a, Position<double> b, double mPx) {
    if (line != nullptr) {
        line->setLine(QLineF(a.x * mPx, a.y * mPx, b.x * mPx, b.y * mPx));
    }
}

} // namespace

// The looks and the remembered targets go together; a name left behind would make manageNodeHint
// take that wire for hinted and not hint it again.
void WireEditorController::clearHints() {
    graphics.removeAllHints();
    hintedWire.reset();
    hintedNode.reset();
}

void WireEditorController::hideHintLines() {
    WireHintPainter& hint = graphics.getWireHint();
    if (hint.getFirstLine() != nullptr) {
        hint.getFirstLine()->hide();
    }
    if (hint.getSecondLine() != nullptr) {
        hint.getSecondLine()->hide();
    }
}

void WireEditorController::start(EditorState) {
    wiring = false;
    hideHintLines();
    clearHints();
    graphics.getBoard()->setPlaceCursor();
}

// Drops the unfinished preview; wires that earlier presses committed stay.
void WireEditorController::stop() {
    wiring = false;
    hideHintLines();
    clearHints();
    graphics.refreshNodes();
    graphics.getBoard()->setNormalCursor();
}

// The editor is told before the design is refreshed. Both callers' targets are copies, so they
// outlast the rebuild.
void WireEditorController::commit() {
    if (DesignEditorBase* editor = graphics.getEditor()) {
        editor->graphicsUpdated();
    }
    graphics.refreshDesign();
    // The commit rebuilt the widgets and may have redrawn the nodes: nothing is hinted any more.
    hintedWire.reset();
    hintedNode.reset();
}

void WireEditorController::showPreview(Position<double> end) {
    const double mPx = graphics.getWireHint().getmPx();
    placeLine(graphics.getWireHint().getFirstLine(), legStart, corner, mPx);
    placeLine(graphics.getWireHint().getSecondLine(), corner, end, mPx);
}

// May be given a point away from the cursor, such as a node or a point on a wire.
void WireEditorController::startWiring(Position<double> at) {
    wiring = true;
    WireHintPainter& hint = graphics.getWireHint();
    if (hint.getFirstLine() != nullptr) {
        hint.getFirstLine()->show();
    }
    if (hint.getSecondLine() != nullptr) {
        hint.getSecondLine()->show();
    }
    legStart = at;
    verticalFirst = true;
    // The corner starts on the start point, so the first leg has no length and the second runs
    // straight to the cursor until the next move chooses a corner.
    corner = at;
    manageNodeHint();
    showPreview(graphics.getGridCursorPosition());
}

// The item has to be shaped before updateWidget and the painter run, since they work from the
// widget. Nothing is created if the graphics give no widget.
void WireEditorController::createWire(Position<double> a, Position<double> b) {
    WidgetBase* wire = graphics.createWidget(wireIndex);
    if (wire == nullptr) {
        return;
    }
    shapeWire(wire->item, a, b);
    graphics.updateWidget(wire);
    wire->painter->paint();
    wire->painter->updatePosition();
}

void WireEditorController::endConnection() {
    wiring = false;
    hideHintLines();
    clearHints();
    graphics.refreshNodes();
}

// Chooses the corner afresh because the target may differ from the grid position that the last
// move used. The previous verticalFirst goes into the choice and the new one is kept.
void WireEditorController::finishAt(Position<double> target) {
    const CornerChoice choice = chooseCorner(legStart, target, verticalFirst);
    verticalFirst = choice.verticalFirst;
    corner = choice.corner;
    createWire(legStart, corner);
    createWire(corner, target);
}

void WireEditorController::receiveEvent(BoardEvent event) {
    switch (event.type) {
    case BoardEventType::Move:
        if (wiring) {
            const Position<double> target = graphics.getGridCursorPosition();
            const CornerChoice choice = chooseCorner(legStart, target, verticalFirst);
            verticalFirst = choice.verticalFirst;
            corner = choice.corner;
            showPreview(target);
        }
        manageNodeHint();
        break;
    case BoardEventType::LeftPress:
        if (wiring) {
            // Only the first leg becomes a wire. With legStart (0, 0), corner (0, 3) and the
            // cursor at (4, 3), the press creates (0, 0) to (0, 3), and the next leg starts at (0,
            // 3), not at the cursor.
            createWire(legStart, corner);
            legStart = corner;
            commit();
        } else {
            startWiring(graphics.getGridCursorPosition());
        }
        graphics.refreshNodes();
        break;
    // Ends the connection without creating the previewed legs.
    case BoardEventType::RightPress:
        endConnection();
        break;
    default:
        break;
    }
}

void WireEditorController::receiveEvent(std::string name, WidgetEvent event) {
    if (event != WidgetEvent::LeftPress) {
        return;
    }
    WidgetBase* wire = graphics.getWidgetByName(name);
    // Presses on widgets of other kinds are ignored, whether a connection is under way or not.
    if (wire == nullptr || wire->item.spec.typeName != "Wire") {
        return;
    }
    // Taken before any wire is created or committed, as the pressed wire's widget may not outlast
    // the commit.
    const Position<double> target = wireAttachPoint(wire->item, graphics.getGridCursorPosition());
    if (wiring) {
        finishAt(target);
        commit();
        endConnection();
    } else {
        startWiring(target);
    }
}

void WireEditorController::receiveEvent(NodePainter* node, WidgetEvent event) {
    if (event != WidgetEvent::LeftPress || node == nullptr) {
        return;
    }
    // Copied out first: the node itself is not used again once the nodes are refreshed.
    const Position<double> target = node->getPosition();
    if (wiring) {
        finishAt(target);
        endConnection();
        commit();
    } else {
        startWiring(target);
    }
}

// Finds the lowest score over all wires and then all nodes, takes the hint off a target that lost,
// and hints the winner. With neither wires nor nodes, nothing stays hinted.
void WireEditorController::manageNodeHint() {
    const Position<double> cursor = graphics.getGridCursorPosition();
    double best = std::numeric_limits<double>::max();
    std::optional<std::string> wireWinner;
    NodePainter* nodeWinner = nullptr;
    for (const auto& entry : graphics.getWidgets()) {
        const DesignItem& item = entry.second->item;
        if (item.spec.typeName != "Wire") {
            continue;
        }
        const double score = wireHintScore(item, cursor);
        if (score < best) {
            best = score;
            wireWinner = entry.first;
        }
    }
    for (const auto& node : graphics.getNodes()) {
        const Position<double> at = node->getPosition();
        // The squared distance, without a root: from a cursor at (1, 1) to a node at (4, 5) it is
        // 9 + 16 = 25.
        const double distance = (at.x - cursor.x) * (at.x - cursor.x) + (at.y - cursor.y) * (at.y - cursor.y);
        // Strictly less, so a node that only equals the best wire's score loses to the wire.
        if (distance < best) {
            best = distance;
            nodeWinner = node.get();
            // Keeps a single winner: once a node leads, no wire may be hinted.
            wireWinner.reset();
        }
    }
    // Only the previous and the new target change their look.
    if (hintedWire && hintedWire != wireWinner) {
        if (WidgetBase* previous = graphics.getWidgetByName(*hintedWire)) {
            previous->removeHint();
        }
        hintedWire.reset();
    }
    // Compared by position, so a node redrawn at the same place still counts as the same target.
    if (hintedNode && (nodeWinner == nullptr || !(nodeWinner->getPosition() == *hintedNode))) {
        for (const auto& node : graphics.getNodes()) {
            if (node->getPosition() == *hintedNode && node->isHintShown()) {
                node->hideHint();
            }
        }
        hintedNode.reset();
    }
    if (nodeWinner != nullptr) {
        // Asked of the node itself, so one that was redrawn without its hint gets it back.
        if (!nodeWinner->isHintShown()) {
            nodeWinner->showHint();
        }
        hintedNode = nodeWinner->getPosition();
    } else if (wireWinner && !hintedWire) {
        // The name is remembered only once the hint is set; if the lookup fails, the next call
        // tries again.
        if (WidgetBase* widget = graphics.getWidgetByName(*wireWinner)) {
            widget->setHint();
            hintedWire = wireWinner;
        }
    }
}
