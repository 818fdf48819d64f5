#include "editor/qt/modes/VerifyEditorController.h"

#include "editor/EditorAdapters.h"
#include "editor/modes/CircuitVerification.h"
#include "widgets/qt/tiles/TileColumn.h"

void VerifyEditorController::start(EditorState) {
    if (editor != nullptr) {
        const std::vector<ostrel_algo::CircuitMessage> messages = verifyDrawnCircuit(graphics, *editor);
        tileColumn.removeAllMessages();
        for (const ostrel_algo::CircuitMessage& message : messages) {
            tileColumn.addMessage(static_cast<TileMessage::MessageType>(tileTypeOfLevel(message.level)), "",
                                  message.text);
        }
    }
    if (adapter != nullptr) {
        adapter->setState({0, 0});
    }
}
