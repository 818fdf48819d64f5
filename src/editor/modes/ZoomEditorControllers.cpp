/*
 * Turns a box on the board, either around the whole drawing or dragged by the user, into a centre
 * and a zoom for centerAt. The first controller does all its work in start; the second carries the
 * press point from event to event until the release. Both end by setting the adapter's state, if
 * they were given one.
 */
#include "editor/modes/ZoomEditorControllers.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "editor/BoardExtent.h"
#include "editor/DesignBoard.h"
#include "editor/DesignGraphics.h"
#include "editor/EditorAdapters.h"

namespace {

// The margin left around a fitted box.
constexpr double fitMargin = 0.7;

// Both sizes must be above zero, which the callers ensure. The smaller ratio wins so that neither
// side overflows: a 100 by 200 box in an 800 by 600 view gives min(8, 3) * 0.7 = 2.1.
double fitZoom(DesignBoard& board, double width, double height) {
    const BoardDimensions view = board.getDimensions();
    return std::min(view.width / width, view.height / height) * fitMargin;
}

} // namespace

void ZoomFitEditorController::start(EditorState) {
    DesignBoard* board = graphics.getBoard();
    // The box around all that is drawn of the items, pins, names and texts with them, so that each is shown whole.
    if (const std::optional<PlacedBox> box = boxAround(graphics.drawnBoxes())) {
        // A flat or single-point box would otherwise divide by zero in fitZoom.
        const double width = box->width > 0.0 ? box->width : 10.0;
        const double height = box->height > 0.0 ? box->height : 10.0;
        board->centerAt(box->centre.x, box->centre.y, fitZoom(*board, width, height));
    } else {
        board->centerAt(0.0, 0.0, 1.0);
    }
    if (adapter != nullptr) {
        adapter->setState({0, 0});
    }
}

void ManualZoomEditorController::start(EditorState) {
    dragging = false;
}

void ManualZoomEditorController::receiveEvent(BoardEvent event) {
    DesignBoard* board = graphics.getBoard();
    const Position<double> cursor = board->getCursorPosition();
    if (event.type == BoardEventType::LeftPress) {
        dragging = true;
        pressStart = cursor;
    } else if (event.type == BoardEventType::Move && dragging) {
        board->drawRectangle(pressStart, cursor);
    } else if (event.type == BoardEventType::LeftRelease && dragging) {
        dragging = false;
        board->clearRectangle();
        double width = std::abs(cursor.x - pressStart.x);
        double height = std::abs(cursor.y - pressStart.y);
        // A click without movement, or a straight drag, leaves a side at zero.
        if (!(width > 0.0)) {
            width = 1.0;
        }
        if (!(height > 0.0)) {
            height = 1.0;
        }
        board->centerAt((cursor.x + pressStart.x) / 2.0, (cursor.y + pressStart.y) / 2.0,
                        fitZoom(*board, width, height));
        if (adapter != nullptr) {
            adapter->setState({0, 0});
        }
    }
    graphics.refreshDesign();
}
