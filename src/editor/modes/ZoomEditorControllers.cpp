#include "editor/modes/ZoomEditorControllers.h"

#include <algorithm>
#include <cmath>

#include "editor/DesignBoard.h"
#include "editor/DesignGraphics.h"
#include "editor/EditorAdapters.h"

namespace {

// The margin left around a fitted box.
constexpr double fitMargin = 0.7;

double fitZoom(DesignBoard& board, double width, double height) {
    const BoardDimensions view = board.getDimensions();
    return std::min(view.width / width, view.height / height) * fitMargin;
}

} // namespace

void ZoomFitEditorController::start(EditorState) {
    DesignBoard* board = graphics.getBoard();
    if (graphics.getWidgets().empty()) {
        board->centerAt(0.0, 0.0, 1.0);
    } else {
        double minX = 1e7;
        double minY = 1e7;
        double maxX = -1e7;
        double maxY = -1e7;
        for (const auto& entry : graphics.getWidgets()) {
            const DesignItem& item = entry.second->item;
            minX = std::min(minX, item.x);
            minY = std::min(minY, item.y);
            maxX = std::max(maxX, item.x);
            maxY = std::max(maxY, item.y);
        }
        double width = std::abs(maxX - minX);
        double height = std::abs(maxY - minY);
        if (!(width > 0.0)) {
            width = 10.0;
        }
        if (!(height > 0.0)) {
            height = 10.0;
        }
        board->centerAt((minX + maxX) / 2.0, (minY + maxY) / 2.0, fitZoom(*board, width, height));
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
