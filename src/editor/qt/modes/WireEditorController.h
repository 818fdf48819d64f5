#pragma once

#include <optional>
#include <string>

#include "editor/DesignEditorController.h"
#include "model/items/Position.h"

class CircuitGraphics;
class NodePainter;

// The wire mode of the circuit editor: a press starts a connection, the preview follows the grid cursor as an L,
// each press on the empty board turns the preview's first leg into a wire, and a press on a wire or on the hinted
// node finishes the connection there. The target nearest to the cursor is hinted all the while; only the old and
// the new target are restyled when it changes.
class WireEditorController : public CircuitEditorController {
public:
    explicit WireEditorController(CircuitGraphics& graphics) : graphics(graphics) {}
    ~WireEditorController() override = default;

    void receiveEvent(std::string name, WidgetEvent event) override;
    void start(EditorState state) override;
    void stop() override;
    void keyEvent(KeyEvent) override {}
    void receiveEvent(NodePainter* node, WidgetEvent event) override;
    void receiveEvent(BoardEvent event) override;

    void startWiring(Position<double> at);
    // One wire widget from a to b, not committed.
    void createWire(Position<double> a, Position<double> b);
    // Hints the target nearest to the grid cursor.
    void manageNodeHint();

    bool isWiring() const { return wiring; }
    bool isVerticalFirst() const { return verticalFirst; }
    Position<double> getLegStart() const { return legStart; }
    Position<double> getCorner() const { return corner; }

private:
    // Routes to the target through the corner rule and creates both legs.
    void finishAt(Position<double> target);
    void endConnection();
    void commit();
    void clearHints();
    void showPreview(Position<double> end);
    void hideHintLines();

    bool wiring = false;
    bool verticalFirst = false;
    Position<double> legStart;
    Position<double> corner;
    CircuitGraphics& graphics;
    // The target hinted now: a wire's name or a node's position, at most one of them.
    std::optional<std::string> hintedWire;
    std::optional<Position<double>> hintedNode;
};
