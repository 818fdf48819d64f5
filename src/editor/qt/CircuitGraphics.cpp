#include "editor/qt/CircuitGraphics.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsView>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/DesignEditorBase.h"
#include "editor/qt/DesignBoardCanvas.h"
#include "editor/qt/SceneBox.h"
#include "editor/qt/painters/BlockPainter.h"
#include "editor/qt/painters/CircuitPainters.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/resources/Circuit.h"
#include "ui/AssetManager.h"

CircuitGraphics::CircuitGraphics(DesignBoardCanvas& board, double* gridStep, AssetManager& assetManager,
                                 UIGraphicsAccesoryBuilder& accessoryBuilder, CircuitItemFactory& itemFactory)
    : CircuitGraphicsBase(board, gridStep, assetManager, accessoryBuilder, itemFactory), canvas(&board),
      circuitFactory(&itemFactory), wireHint(board.getScene(), assetManager),
      blockReadings(std::make_shared<PooledBlockReadingExecutor>()) {
    blockReadings.setArrival([this](const BlockSource& source, const ostrel::BlockSourceReading* reading) {
        blockSourceRead(source, reading);
    });
}

CircuitGraphics::~CircuitGraphics() {
    dropNodes();
}

WidgetBase* CircuitGraphics::buildWidgetFromItem(DesignItem& item) {
    std::unique_ptr<CanvasWidgetPainter> painter =
        createCircuitPainter(item.spec.typeName, *canvas->getScene(), *assetManager, mPx());
    // A circuit drawing depends only on the item as updated, so the paint before the update would be thrown away.
    return fileWidget(item, std::move(painter), false);
}

WidgetBase* CircuitGraphics::createWidgetLike(DesignItem& item) {
    WidgetBase* widget = CircuitGraphicsBase::createWidgetLike(item);
    const std::string& type = item.spec.typeName;
    if (widget != nullptr &&
        (type == "AnalogInput" || type == "AnalogOutput" || type == "DigitalInput" || type == "DigitalOutput")) {
        widget->item.attributes["Port"] = "-1";
    }
    return widget;
}

const ProjectSpec& CircuitGraphics::project() {
    return editor == nullptr ? noProject : *editor->getCachedProjectSpec();
}

void CircuitGraphics::updateWidget(WidgetBase* widget) {
    DesignItem& item = widget->item;
    const std::optional<ostrel::BlockLanguage> language = CircuitItemFactory::blockLanguage(item);
    if (!language) {
        circuitFactory->updateItemSpec(item, project());
        return;
    }
    const BlockSource source{*language, circuitFactory->blockSourcePath(item, project()), project().projectUrl};
    if (const BlockSourceReadings::Reading reading = blockReadings.readingFor(source)) {
        circuitFactory->applyBlockReading(item, *reading);
    } else {
        circuitFactory->showBareBlock(item, BlockPainter::kReadingSource);
    }
}

ostrel_algo::ItemSpecUpdate CircuitGraphics::specUpdateFromReadings(BlockSourceReadings::LookNumber confirmedSince,
                                                                    bool& missing) {
    return [this, confirmedSince, &missing](DesignItem& item, const ProjectSpec& spec) {
        const std::optional<ostrel::BlockLanguage> language = CircuitItemFactory::blockLanguage(item);
        if (!language) {
            circuitFactory->updateItemSpec(item, spec);
            return;
        }
        const BlockSource source{*language, circuitFactory->blockSourcePath(item, spec), spec.projectUrl};
        if (const BlockSourceReadings::Reading reading = blockReadings.readingFor(source, confirmedSince)) {
            circuitFactory->applyBlockReading(item, *reading);
        } else {
            circuitFactory->showBareBlock(item, BlockPainter::kReadingSource);
            missing = true;
        }
    };
}

void CircuitGraphics::whenNextSourceRead(std::function<void()> then) {
    afterNextReading.push_back(std::move(then));
}

void CircuitGraphics::blockSourceRead(const BlockSource& source, const ostrel::BlockSourceReading* reading) {
    if (reading != nullptr) {
        redrawBlocksOf(source, *reading);
    }
    // Taken first: what runs may wait for the next reading again.
    const std::vector<std::function<void()>> waiting = std::move(afterNextReading);
    afterNextReading.clear();
    for (const std::function<void()>& then : waiting) {
        then();
    }
}

void CircuitGraphics::redrawBlocksOf(const BlockSource& source, const ostrel::BlockSourceReading& reading) {
    bool redrawn = false;
    for (const auto& entry : widgets) {
        DesignItem& item = entry.second->item;
        if (CircuitItemFactory::blockLanguage(item) != source.language ||
            project().projectUrl != source.projectFolder ||
            circuitFactory->blockSourcePath(item, project()) != source.path) {
            continue;
        }
        // In place: the item's window may be open on its attributes.
        circuitFactory->applyBlockReading(item, reading);
        entry.second->painter->paint();
        entry.second->drawn.spec = item.spec;
        entry.second->drawn.error = item.error;
        redrawn = true;
    }
    if (!redrawn) {
        return;
    }
    // The markers follow the pads; the modes mark their widgets again (a drawing starts unmarked).
    refreshNodes();
    if (editor != nullptr) {
        editor->widgetsRedrawn();
    }
}

bool CircuitGraphics::canKeepWidget(const WidgetBase& widget, const DesignItem& source) {
    const std::string& type = source.spec.typeName;
    if (type == "HierarchicalSheet" || type == "Block" || type == "CBlock") {
        return false;
    }
    const auto* painter = dynamic_cast<const CanvasWidgetPainter*>(widget.painter.get());
    if (painter == nullptr || painter->getBoundary() == nullptr || painter->getmPx() != mPx()) {
        return false;
    }
    // The toolkit's own test outlines the boundary's shape each time: only asked where the pointer may be over it.
    const WidgetBoundary& boundary = *painter->getBoundary();
    if (pointerNear(boundary) && boundary.isUnderMouse()) {
        return false;
    }
    // The other kinds are updated from the item alone and drawn from the updated item: the same item gives the same
    // drawing. The widget's own item may have been edited in place since (turned, moved, changed in the item
    // window), so it is the item as drawn that must match.
    return source == widget.drawn;
}

void CircuitGraphics::beginKeepChecks() {
    pointerDuringChecks = pointerInScene();
}

void CircuitGraphics::endKeepChecks() {
    pointerDuringChecks.reset();
}

std::vector<QPointF> CircuitGraphics::pointerInScene() const {
    // As the toolkit maps the pointer for its own test of an item under the mouse.
    const QPoint global = QCursor::pos();
    std::vector<QPointF> spots;
    for (QGraphicsView* view : canvas->getScene()->views()) {
        // The toolkit maps it through a hidden view too, or from beyond a view's edge: nothing drawn there is under
        // the pointer, and what a rebuild keeps must not hang on where the pointer happens to lie.
        const QWidget* viewport = view->viewport();
        if (viewport->isVisible() && viewport->rect().contains(viewport->mapFromGlobal(global))) {
            spots.push_back(view->mapToScene(view->mapFromGlobal(global)));
        }
    }
    return spots;
}

bool CircuitGraphics::pointerNear(const QGraphicsItem& item) const {
    // A shape lies within its item's bounds; the margin covers rounding between the two mappings.
    const QRectF bounds = item.sceneBoundingRect().adjusted(-1, -1, 1, 1);
    const auto anyInside = [&bounds](const std::vector<QPointF>& spots) {
        return std::any_of(spots.begin(), spots.end(),
                           [&bounds](const QPointF& spot) { return bounds.contains(spot); });
    };
    return pointerDuringChecks ? anyInside(*pointerDuringChecks) : anyInside(pointerInScene());
}

void CircuitGraphics::refreshDesign() {
    refreshNodes();
}

std::unique_ptr<Design> CircuitGraphics::getDesign() {
    auto circuit = std::make_unique<Circuit>();
    for (const auto& [key, widget] : widgets) {
        circuit->items.emplace(key, widget->item);
    }
    return circuit;
}

DesignBoard* CircuitGraphics::getBoard() {
    return canvas;
}

std::vector<PlacedBox> CircuitGraphics::drawnBoxes() {
    std::vector<PlacedBox> boxes = CircuitGraphicsBase::drawnBoxes();
    for (const auto& node : nodes) {
        if (const QGraphicsItem* marker = node->getMarker()) {
            boxes.push_back(sceneBox(marker->sceneBoundingRect(), mPx()));
        }
    }
    return boxes;
}

void CircuitGraphics::receiveEvent(NodePainter* node, WidgetEvent event) {
    const auto serial = nodeSerials.find(node);
    if (serial == nodeSerials.end()) {
        return;
    }
    assetManager->executeAfter(0, alive, [this, node, event, serial = serial->second]() {
        const auto live = nodeSerials.find(node);
        if (live == nodeSerials.end() || live->second != serial) {
            return; // the node painter went with a refresh of the markers
        }
        if (WidgetEventsController<NodePainter*>* receiver = getNodeController()) {
            receiver->receiveEvent(node, event);
        }
    });
}

std::vector<Node> CircuitGraphics::countPads() const {
    std::unordered_map<Position<double>, std::int32_t> counts;
    for (const auto& entry : widgets) {
        const DesignItem& item = entry.second->item;
        const double c = item.orientation.real();
        const double s = item.orientation.imag();
        for (const DesignItemPad& pad : item.spec.pads) {
            ++counts[{item.x + c * pad.x - s * pad.y, item.y + s * pad.x + c * pad.y}];
        }
    }
    std::vector<Node> result;
    result.reserve(counts.size());
    for (const auto& [position, count] : counts) {
        result.push_back({position, count});
    }
    std::sort(result.begin(), result.end(), [](const Node& a, const Node& b) { return a.position < b.position; });
    return result;
}

std::unique_ptr<NodePainter> CircuitGraphics::makeNode(const Node& node) {
    auto painter = std::make_unique<NodePainter>(canvas->getScene(), assetManager, node.position, node.count);
    painter->setController(this);
    nodeSerials[painter.get()] = ++nextSerial;
    return painter;
}

void CircuitGraphics::refreshNodes() {
    std::vector<Node> counted = countPads();
    const double mPxNow = mPx();
    if (mPxNow != shownmPx) {
        dropNodes();
        shownmPx = mPxNow;
    }
    // Both lists are sorted by position: one walk keeps the markers whose position and count stayed, and replaces
    // the rest, so a commit that moves one part redraws only the markers around it.
    std::vector<std::unique_ptr<NodePainter>> kept;
    kept.reserve(counted.size());
    std::size_t old = 0;
    for (const Node& node : counted) {
        while (old < shownNodes.size() && shownNodes[old].position < node.position) {
            nodeSerials.erase(nodes[old].get());
            nodes[old].reset();
            ++old;
        }
        if (old < shownNodes.size() && shownNodes[old] == node) {
            nodes[old]->hideHint();
            kept.push_back(std::move(nodes[old]));
            ++old;
        } else {
            if (old < shownNodes.size() && shownNodes[old].position == node.position) {
                nodeSerials.erase(nodes[old].get());
                nodes[old].reset();
                ++old;
            }
            kept.push_back(makeNode(node));
        }
    }
    for (; old < nodes.size(); ++old) {
        nodeSerials.erase(nodes[old].get());
        nodes[old].reset();
    }
    nodes = std::move(kept);
    shownNodes = std::move(counted);
}

void CircuitGraphics::removeAllHints() {
    for (auto& entry : widgets) {
        entry.second->removeHint();
    }
    for (const auto& node : nodes) {
        node->hideHint();
    }
}

void CircuitGraphics::dropNodes() {
    // Each node painter takes its marker and a shown hint circle off the scene and deletes its shapes.
    nodes.clear();
    shownNodes.clear();
    nodeSerials.clear();
}
