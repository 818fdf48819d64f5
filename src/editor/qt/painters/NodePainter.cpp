/*
 * Makes a square, a dot and a hint circle up front, and puts the square or the dot on the scene
 * according to the pad count. The hint circle joins the scene only between showHint() and
 * hideHint(). A shape on the scene belongs to the scene and one off it to the painter, so
 * hintShown and the guarded pointer sceneAlive together decide what may still be touched or
 * deleted. Events from the shapes are passed on with this node as their source.
 */
#include "editor/qt/painters/NodePainter.h"

#include <QBrush>
#include <QGraphicsScene>
#include <QPen>

#include "editor/qt/painters/PainterTheme.h"

namespace {

// A shape of that size in pixels centred on its origin, accepting every mouse button.
template <typename Shape> Shape* centredShape(double size) {
    auto* shape = new Shape(-size / 2, -size / 2, size, size);
    shape->setAcceptedMouseButtons(Qt::AllButtons);
    return shape;
}

} // namespace

// The shapes' sizes read mPx, so it must stay declared before them in the class. At 4 pixels per
// unit the square is 8 pixels across, the dot 4 and the hint circle 12.
NodePainter::NodePainter(QGraphicsScene* board, const AssetManager* assetManager, Position<double> position,
                         std::int32_t padCount)
    : board(board), assetManager(assetManager), position(position), padCount(padCount), mPx(assetManager->getmPx()),
      square(centredShape<InteractiveRect>(squareSize * mPx)), dot(centredShape<InteractiveEllipse>(dotSize * mPx)),
      hintCircle(centredShape<InteractiveEllipse>(hintSize * mPx)), markerPen(std::make_unique<QPen>(Qt::transparent)),
      markerBrush(std::make_unique<QBrush>(Qt::transparent, Qt::SolidPattern)), sceneAlive(board) {
    hintCircle->setController(this);
    const QPointF at(position.x * mPx, position.y * mPx);
    if (padCount <= 2) {
        // One pad: an open pin, in red. Two pads: a plain connection, drawn but not seen.
        *markerPen =
            painting::roundPen(padCount == 1 ? themeColor(*assetManager, "circuit_red") : QColor(Qt::transparent), 1);
        square->setPen(*markerPen);
        // The invisible two-pad square gets no receiver, so it reports nothing to this node.
        if (padCount == 1) {
            square->setController(this);
        }
        square->setPos(at);
        board->addItem(square);
    } else {
        const QColor line = themeColor(*assetManager, "circuit_line");
        *markerPen = painting::roundPen(line, 1);
        *markerBrush = QBrush(line, Qt::SolidPattern);
        dot->setPen(*markerPen);
        dot->setBrush(*markerBrush);
        dot->setPos(at);
        board->addItem(dot);
    }
}

NodePainter::~NodePainter() {
    QGraphicsItem* marker = getMarker();
    for (QGraphicsItem* shape : {static_cast<QGraphicsItem*>(square), static_cast<QGraphicsItem*>(dot),
                                 static_cast<QGraphicsItem*>(hintCircle)}) {
        // With three pads and no hint shown, only the dot is on the scene; the square and the hint
        // circle were never handed over and are deleted directly.
        const bool onScene = shape == marker || (shape == hintCircle && hintShown);
        if (!onScene) {
            delete shape;
        } else if (sceneAlive) {
            board->removeItem(shape);
            delete shape;
        }
    }
}

QGraphicsItem* NodePainter::getMarker() const {
    return padCount <= 2 ? static_cast<QGraphicsItem*>(square) : static_cast<QGraphicsItem*>(dot);
}

void NodePainter::receiveEvent(InteractiveRect*, WidgetEvent event) {
    onEvent(this, event);
}

void NodePainter::receiveEvent(InteractiveEllipse*, WidgetEvent event) {
    onEvent(this, event);
}

void NodePainter::showHint() {
    // Besides board, hintCircle may be gone too once the scene is, so neither is touched.
    if (!sceneAlive) {
        return;
    }
    // Reusing the marker's pen and brush leaves the marker's own colour alone, since items store
    // copies of them.
    const QColor highlight = themeColor(*assetManager, "circuit_highlight");
    *markerPen = painting::roundPen(highlight, 1);
    *markerBrush = QBrush(highlight, Qt::SolidPattern);
    hintCircle->setPen(*markerPen);
    hintCircle->setBrush(*markerBrush);
    hintCircle->setPos(position.x * mPx, position.y * mPx);
    if (!hintShown) {
        board->addItem(hintCircle);
        hintShown = true;
    }
}

void NodePainter::hideHint() {
    if (hintShown) {
        hintShown = false;
        if (sceneAlive) {
            // Removal hands the circle back to this painter, which keeps it for the next
            // showHint().
            board->removeItem(hintCircle);
        } else {
            // Null keeps the destructor, which now counts the circle as off the scene, from
            // deleting it twice.
            hintCircle = nullptr; // it went with the scene
        }
    }
}
