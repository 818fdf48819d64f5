/*
 * Creates a widget from the stored item index on a board press, puts it at the grid cursor, pulls
 * it back onto the board and commits it. start has to store the state before a press arrives.
 */
#include "editor/modes/PlaceEditorController.h"

#include "editor/DesignBoard.h"
#include "editor/DesignEditorBase.h"
#include "editor/DesignGraphics.h"

void PlaceEditorController::start(EditorState newState) {
    state = newState;
    graphics.getBoard()->setPlaceCursor();
}

void PlaceEditorController::stop() {
    graphics.getBoard()->setNormalCursor();
}

void PlaceEditorController::receiveEvent(BoardEvent event) {
    if (event.type == BoardEventType::LeftPress || event.type == BoardEventType::RightPress) {
        if (WidgetBase* widget = graphics.createWidget(state.itemIndex)) {
            const Position<double> at = graphics.getGridCursorPosition();
            widget->item.x = at.x;
            widget->item.y = at.y;
            widget->painter->updatePosition();
            // Centred on the press, a widget near an edge of a bounded board would stick out where no one can reach
            // its title.
            graphics.keepOnBoard({widget});
            // The position must be final by now, as this is the commit; the widget pointer is not
            // used after it.
            if (DesignEditorBase* editor = graphics.getEditor()) {
                editor->graphicsUpdated();
            }
            graphics.refreshDesign();
        }
        // Leaving the mode comes last, after the placement is committed, and happens even when no
        // widget could be created.
        if (event.type == BoardEventType::LeftPress) {
            if (DesignEditorBase* editor = graphics.getEditor()) {
                editor->setState({0, 0});
            }
        }
    }
    graphics.refreshDesign();
}
