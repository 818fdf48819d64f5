#pragma once

#include <QPointF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "compile/netlist/NetlistFlattener.h"
#include "editor/CircuitGraphicsBase.h"
#include "editor/qt/BlockSourceReadings.h"
#include "editor/qt/painters/NodePainter.h"
#include "editor/qt/painters/WireHintPainter.h"
#include "model/ProjectSpec.h"
#include "model/items/Position.h"

class CircuitItemFactory;
class QGraphicsItem;
class DesignBoardCanvas;

// One pad position of a circuit and how many pads meet there.
struct Node {
    Position<double> position;
    std::int32_t count = 0;

    bool operator==(const Node&) const = default;
};

// The graphics layer of a circuit tab: circuit painters by item kind, per-instance pins from the item factory, a
// marker wherever pads meet (an open pin, a plain connection or a junction), the wire tool's two hint lines, and the
// node events of the markers, relayed to the wire mode one turn of the event loop later. The pins of Verilog and C
// blocks come from their sources' readings, kept while the files are unchanged: a large source is read in the
// background while its block says so, and its blocks get their pins when the reading is there.
class CircuitGraphics : public CircuitGraphicsBase {
public:
    CircuitGraphics(DesignBoardCanvas& board, double* gridStep, AssetManager& assetManager,
                    UIGraphicsAccesoryBuilder& accessoryBuilder, CircuitItemFactory& itemFactory);
    ~CircuitGraphics() override;

    WidgetBase* buildWidgetFromItem(DesignItem& item) override;
    // As for every design, and a pasted unit port takes no port of the unit until one is chosen.
    WidgetBase* createWidgetLike(DesignItem& item) override;
    // The item's own pins and drawing for the project (wire length, sheet pins, block ports). A block whose source is
    // large and not read yet shows BlockPainter::kReadingSource, without pins, until the reading is there.
    void updateWidget(WidgetBase* widget) override;
    // When the item is the one the widget's drawing was built from, at this layout unit, and the widget is not under
    // the pointer (a new one there gets its hover again). Sheets and blocks are always built again: their drawing comes
    // from source files, which may have changed.
    bool canKeepWidget(const WidgetBase& widget, const DesignItem& source) override;
    // The pointer is found once for the keep checks of a rebuild instead of once per widget.
    void beginKeepChecks() override;
    void endKeepChecks() override;
    void refreshDesign() override;
    std::unique_ptr<Design> getDesign() override;
    DesignBoard* getBoard() override;
    // Each widget's drawing, and the marker where its pads meet: an open pin's square reaches beyond the pin's end.
    std::vector<PlacedBox> drawnBoxes() override;
    // Relayed later to the node receiver; dropped when the markers were rebuilt in between.
    void receiveEvent(NodePainter* node, WidgetEvent event) override;
    using CircuitGraphicsBase::receiveEvent;

    // Counts the pads per position and redraws the markers of the positions whose count changed; the others stay.
    // Either way no hint circle stays shown.
    void refreshNodes() override;
    void removeAllHints() override;

    // The pads of every widget counted per position, sorted by position.
    std::vector<Node> countPads() const;

    // Fits the items of a check (Verify) as the board fits its widgets, from the same readings, each confirmed by a
    // look at its files numbered `confirmedSince` or later (see BlockSourceReadings::nextLook). A block without such a
    // reading stays bare and `missing` is set: the look, or the reading, has been started.
    ostrel_algo::ItemSpecUpdate specUpdateFromReadings(BlockSourceReadings::LookNumber confirmedSince, bool& missing);
    // Runs once when the next look at a source's files ends, after the blocks have taken what it read.
    void whenNextSourceRead(std::function<void()> then);

    // The block sources' readings; a test hands them an executor of its own.
    BlockSourceReadings& getBlockReadings() { return blockReadings; }
    WireHintPainter& getWireHint() { return wireHint; }
    const std::vector<std::unique_ptr<NodePainter>>& getNodes() const { return nodes; }
    DesignBoardCanvas& getCanvas() { return *canvas; }

private:
    void dropNodes();
    // Where the pointer is in the scene, as each view of the scene that it is over shows it.
    std::vector<QPointF> pointerInScene() const;
    // False when the pointer is surely not over the item: outside its bounds in every view.
    bool pointerNear(const QGraphicsItem& item) const;
    std::unique_ptr<NodePainter> makeNode(const Node& node);
    // The project the items are made for; none without an editor.
    const ProjectSpec& project();
    // Gives the blocks of the source the reading that has arrived, if any, drawn in place.
    void blockSourceRead(const BlockSource& source, const ostrel::BlockSourceReading* reading);
    void redrawBlocksOf(const BlockSource& source, const ostrel::BlockSourceReading& reading);

    DesignBoardCanvas* canvas;
    CircuitItemFactory* circuitFactory;
    WireHintPainter wireHint;
    std::vector<std::unique_ptr<NodePainter>> nodes;
    // What the markers show now, in the order of `nodes` (sorted by position).
    std::vector<Node> shownNodes;
    double shownmPx = 0.0;
    // A serial number per live node painter, which tells a late node event whether its node is still there.
    std::unordered_map<const NodePainter*, std::uint64_t> nodeSerials;
    std::uint64_t nextSerial = 0;
    // The pointer during the keep checks of a rebuild.
    std::optional<std::vector<QPointF>> pointerDuringChecks;
    ProjectSpec noProject;
    std::vector<std::function<void()>> afterNextReading;
    // Last: a reading that arrives once the graphics is going reaches nothing.
    BlockSourceReadings blockReadings;
};
