/*
 * Turns an item's spec into Qt graphics items, all children of one boundary and placed in its
 * local pixels, so a move only has to shift the boundary. Each paint deletes the previous shapes
 * and builds new ones, reading the lines, circles and texts that the spec holds at that moment.
 * The pens stay in members so that highlights and hints can recolour what is already drawn without
 * a repaint. After erase() the boundary is null, and createBoundary() has to run before the next
 * paint.
 */
#include "editor/qt/painters/CanvasWidgetPainter.h"

#include <QBrush>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainterPath>
#include <QPen>

#include "core/Logger.h"
#include "editor/qt/SceneBox.h"
#include "editor/qt/painters/PainterTheme.h"
#include "editor/qt/painters/SchematicLineItem.h"
#include "editor/qt/painters/SchematicTextItem.h"
#include "model/items/ItemOrientation.h"

CanvasWidgetPainter::CanvasWidgetPainter(QGraphicsScene& board, AssetManager& assetManager, double mPx)
    : board(board), assetManager(assetManager), mPx(mPx), sceneAlive(&board) {
    // Virtual dispatch does not reach a subclass during construction, so the qualified name spells
    // out which version runs here.
    CanvasWidgetPainter::createBoundary();
}

CanvasWidgetPainter::~CanvasWidgetPainter() {
    // The drawing stays in the scene, but its hit area must no longer report to a painter that is gone. While the
    // scene lives the boundary does too: only erase() deletes it, and erase() clears the pointer.
    if (sceneAlive && boundary != nullptr) {
        // The QPointer becomes null when the scene is destroyed, but the raw boundary pointer does
        // not, so the scene has to be tested before the boundary is touched.
        boundary->setController(nullptr);
    }
}

void CanvasWidgetPainter::createBoundary() {
    boundary = new WidgetBoundary();
    // Graphics items get no hover events unless they ask for them. The painter becomes the
    // boundary's receiver later, in resetBoundary().
    boundary->setAcceptHoverEvents(true);
    boundary->setAcceptedMouseButtons(Qt::AllButtons);
    board.addItem(boundary);
}

void CanvasWidgetPainter::paint() {
    // The boundary goes first because an override may rewrite the spec in this step: the flag
    // painters lay out their lines and texts here, and the later steps draw from those lists.
    paintBoundary();
    paintLines();
    paintCircles();
    if (!item->spec.nameHidden) {
        paintName();
    }
    if (item->spec.valueShowable && item->attributes["ShowValue"] == "true") {
        paintValue();
    } else {
        // A value switched off since the last paint goes with it.
        deleteLabel(valueItem);
    }
    paintTexts();
    updatePosition();
}

void CanvasWidgetPainter::updatePosition() {
    boundary->setPos(item->x * mPx, item->y * mPx);
}

void CanvasWidgetPainter::resetBoundary(std::optional<QRectF> rectangle) {
    // The pen starts afresh as transparent, so each paint drops an earlier highlight or hover
    // border; one that should stay has to be set again afterwards.
    boundaryPen = std::make_unique<QPen>(painting::roundPen(Qt::transparent, 4));
    if (rectangle) {
        boundary->setRect(*rectangle);
    }
    boundary->setPen(*boundaryPen);
    boundary->setController(this);
}

void CanvasWidgetPainter::paintBoundary() {
    const BoxSize box = orientedBoxSize(item->spec, item->orientation);
    const double w = box.width * mPx;
    const double h = box.height * mPx;
    // The item's position is the rectangle's centre: a turned box of 40 by 20 units at mPx 2 gives
    // a corner at (-40, -20) and a size of 80 by 40 pixels.
    resetBoundary(QRectF(-w / 2, -h / 2, w, h));
}

void CanvasWidgetPainter::paintLines() {
    for (QGraphicsLineItem* line : lineItems) {
        // removeItem() passes ownership back to the caller, so the delete has to follow; the list
        // is then emptied before new pointers go in.
        board.removeItem(line);
        delete line;
    }
    lineItems.clear();
    strokePen = std::make_unique<QPen>(painting::roundPen(themeColor(assetManager, "circuit_line"), 4));
    // The trace lines' numbers are written only when someone reads them: a large circuit has thousands of lines.
    const bool tracing = ostrel::log.threshold() <= ostrel::DEBUG;
    for (const DesignItemReprLine& line : item->spec.lines) {
        if (tracing) {
            ostrel::log << ostrel::DEBUG << "Painting line" << painting::fixed(line.x1) << ", "
                        << painting::fixed(line.y1) << "->" << painting::fixed(line.x2) << ", "
                        << painting::fixed(line.y2) << std::endl;
        }
        // The turn is made in design units around the item's centre, and only the result is scaled
        // to pixels.
        const DesignItemReprLine turned = orientLine(item->orientation, line);
        auto* lineItem =
            new SchematicLineItem(turned.x1 * mPx, turned.y1 * mPx, turned.x2 * mPx, turned.y2 * mPx, boundary);
        lineItem->setPen(*strokePen);
        lineItems.push_back(lineItem);
    }
}

void CanvasWidgetPainter::paintCircles() {
    for (QGraphicsPathItem* arc : arcItems) {
        board.removeItem(arc);
        delete arc;
    }
    arcItems.clear();
    strokePen = std::make_unique<QPen>(painting::roundPen(themeColor(assetManager, "circuit_line"), 4));
    const bool tracing = ostrel::log.threshold() <= ostrel::DEBUG;
    for (const DesignItemReprCircle& circle : item->spec.circles) {
        if (tracing) {
            ostrel::log << ostrel::DEBUG << "Painting circle" << painting::fixed(circle.x) << ","
                        << painting::fixed(circle.y) << " " << painting::fixed(circle.radius) << " "
                        << painting::fixed(circle.startAngle) << " " << painting::fixed(circle.spanAngle) << std::endl;
        }
        const DesignItemReprCircle turned = orientCircle(item->orientation, circle);
        // Qt takes an arc by its bounding square: radius 3 around (5, 0) at mPx 2 gives a corner
        // at (4, -6) and sides of 12.
        const QRectF bounds((turned.x - turned.radius) * mPx, (turned.y - turned.radius) * mPx, 2 * turned.radius * mPx,
                            2 * turned.radius * mPx);
        QPainterPath path;
        // Without this move arcTo() would first draw a straight line from the path's origin to the
        // start of the arc.
        path.arcMoveTo(bounds, turned.startAngle);
        path.arcTo(bounds, turned.startAngle, turned.spanAngle);
        auto* arcItem = new SchematicPathItem(path, boundary);
        arcItem->setPen(*strokePen);
        arcItem->setBrush(Qt::NoBrush);
        arcItems.push_back(arcItem);
    }
}

QGraphicsPathItem* CanvasWidgetPainter::makeTextItem(const std::string& text, const std::string& colorName) {
    const QColor color = themeColor(assetManager, colorName);
    // This overwrites the stroke pen that the lines used; the items already drawn hold their own
    // copies and do not change.
    strokePen = std::make_unique<QPen>(painting::roundPen(color, 2));
    textBrush = std::make_unique<QBrush>(color, Qt::SolidPattern);
    auto* textItem = new SchematicTextItem(text, mPx, boundary);
    textItem->setPen(*strokePen);
    textItem->setBrush(*textBrush);
    return textItem;
}

void CanvasWidgetPainter::paintTexts() {
    for (QGraphicsPathItem* text : textItems) {
        board.removeItem(text);
        delete text;
    }
    textItems.clear();
    for (const DesignItemReprText& text : item->spec.texts) {
        // An empty colour name means the ordinary line colour, which the flag painters rely on for
        // their text.
        QGraphicsPathItem* textItem = makeTextItem(text.text, text.color.empty() ? "circuit_line" : text.color);
        // Texts keep their place and their own rotation whatever the item's orientation.
        textItem->setRotation(text.rotation);
        // The shift of 1.5 units puts a text with y -4 at -5 pixels when mPx is 2. The rotation
        // turns around this same point.
        textItem->setPos(text.x * mPx, (text.y + 1.5) * mPx);
        textItems.push_back(textItem);
    }
}

// The pointer is taken by reference so that the member itself becomes null; otherwise the next
// paint would delete the same label twice.
void CanvasWidgetPainter::deleteLabel(QGraphicsPathItem*& label) {
    if (label != nullptr) {
        board.removeItem(label);
        delete label;
        label = nullptr;
    }
}

void CanvasWidgetPainter::replaceLabel(QGraphicsPathItem*& label, const std::string& text, QPointF at) {
    deleteLabel(label);
    label = makeTextItem(text, "circuit_line");
    label->setPos(at);
}

std::string CanvasWidgetPainter::getName() {
    return item->attributes["Name"];
}

std::string CanvasWidgetPainter::getValue() {
    return item->attributes[item->spec.valueField];
}

void CanvasWidgetPainter::paintName() {
    // These are the unturned sizes, so an upright box is h wide and w high. With 40 by 20 units
    // the name goes to (-20, -11), or to (11, -17) when upright.
    const double w = item->spec.width;
    const double h = item->spec.height;
    // Above the box from its left edge; turned upright, right of the box near its top.
    const QPointF at = isVertical(item->orientation) ? QPointF((h / 2 + 1) * mPx, (3 - w / 2) * mPx)
                                                     : QPointF(-w / 2 * mPx, -(h / 2 + 1) * mPx);
    replaceLabel(nameItem, getName(), at);
}

void CanvasWidgetPainter::paintValue() {
    // With 40 by 20 units the value goes to (-20, 14), or to (11, 20) when upright.
    const double w = item->spec.width;
    const double h = item->spec.height;
    // Below the box from its left edge; turned upright, right of the box on its bottom edge.
    const QPointF at = isVertical(item->orientation) ? QPointF((h / 2 + 1) * mPx, w / 2 * mPx)
                                                     : QPointF(-w / 2 * mPx, (h / 2 + 4) * mPx);
    replaceLabel(valueItem, getValue(), at);
}

void CanvasWidgetPainter::setBoundaryPen(const std::string& colorName, double width) {
    // No pen exists before the first paint, and no boundary after erase(); both cases are
    // accepted, so a highlight may be switched at either time.
    if (boundaryPen == nullptr) {
        boundaryPen = std::make_unique<QPen>(painting::roundPen(Qt::transparent, 4));
    }
    // "transparent" is handled here and is not looked up among the theme's colours.
    boundaryPen->setColor(colorName == "transparent" ? QColor(Qt::transparent) : themeColor(assetManager, colorName));
    boundaryPen->setWidthF(width);
    if (boundary != nullptr) {
        boundary->setPen(*boundaryPen);
    }
}

void CanvasWidgetPainter::setLinePen(const std::string& colorName, double width) {
    if (strokePen == nullptr) {
        strokePen = std::make_unique<QPen>(painting::roundPen(Qt::transparent, 4));
    }
    // The pen may still carry the colour and width of the last text painted, so both are set
    // before it is copied to the lines.
    strokePen->setColor(themeColor(assetManager, colorName));
    strokePen->setWidthF(width);
    for (QGraphicsLineItem* line : lineItems) {
        line->setPen(*strokePen);
    }
}

void CanvasWidgetPainter::highlight() {
    setBoundaryPen("circuit_highlight", 4);
}

void CanvasWidgetPainter::unhighlight() {
    setBoundaryPen("transparent", 4);
}

void CanvasWidgetPainter::hoover() {
    setBoundaryPen("circuit_hoover", 4);
}

void CanvasWidgetPainter::setHint() {
    // A hint changes the lines as well as the boundary, so removeHint() has to end it;
    // unhighlight() would leave the lines in the highlight colour.
    setBoundaryPen("circuit_highlight", 6);
    setLinePen("circuit_highlight", 4);
}

void CanvasWidgetPainter::removeHint() {
    setBoundaryPen("transparent", 4);
    setLinePen("circuit_line", 4);
}

void CanvasWidgetPainter::erase() {
    if (boundary == nullptr) {
        return;
    }
    // childItems() returns a copy of the list, so deleting children does not disturb the loop. The
    // name and value labels are among them, which is why the pointers below are only cleared.
    for (QGraphicsItem* child : boundary->childItems()) {
        board.removeItem(child);
        delete child;
    }
    board.removeItem(boundary);
    delete boundary;
    boundary = nullptr;
    lineItems.clear();
    arcItems.clear();
    textItems.clear();
    nameItem = nullptr;
    valueItem = nullptr;
}

std::optional<PlacedBox> CanvasWidgetPainter::drawnBox() const {
    if (boundary == nullptr) {
        return std::nullopt;
    }
    // The children's bounds come in the boundary's own coordinates and have to be mapped to the
    // scene before the two rectangles can be joined.
    const QRectF drawn = boundary->sceneBoundingRect() | boundary->mapRectToScene(boundary->childrenBoundingRect());
    return sceneBox(drawn, mPx);
}

void CanvasWidgetPainter::receiveEvent(WidgetBoundary*, WidgetEvent event) {
    onEvent(this, event);
}
