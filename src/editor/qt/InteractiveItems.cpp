#include "editor/qt/InteractiveItems.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionGraphicsItem>

#include "editor/qt/painters/ShapeStamps.h"

namespace {

// Whether the marker leaves nothing on the board: a transparent or no pen and fill, laid over what is there.
bool unseen(const QPainter& painter, const QAbstractGraphicsShapeItem& item, const QStyleOptionGraphicsItem* option) {
    if (option != nullptr && (option->state & QStyle::State_Selected)) {
        return false;
    }
    const QPen pen = item.pen();
    const QBrush brush = item.brush();
    return painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           (pen.style() == Qt::NoPen || pen.color().alpha() == 0) &&
           (brush.style() == Qt::NoBrush || brush.color().alpha() == 0);
}

// Draws the marker's outline from its stamp, the outline made again when the marker's rectangle changed. False,
// drawing nothing, when the marker is to be drawn as the toolkit does.
template <typename MakeOutline>
bool stamped(QPainter& painter, const QAbstractGraphicsShapeItem& item, const QStyleOptionGraphicsItem* option,
             const QRectF& rect, QRectF& stampedRect, int& stampShape, MakeOutline makeOutline) {
    if (option != nullptr && (option->state & QStyle::State_Selected)) {
        return false;
    }
    if (stampShape < 0 || rect != stampedRect) {
        QPainterPath outline;
        makeOutline(outline, rect);
        stampedRect = rect;
        stampShape = painting::shapeId(outline);
    }
    return painting::drawStamp(painter, stampShape, QPointF(0, 0), item.pen(), item.brush());
}

} // namespace

void InteractiveRect::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    if (unseen(*painter, *this, option) ||
        stamped(*painter, *this, option, rect(), stampedRect, stampShape,
                [](QPainterPath& outline, const QRectF& r) { outline.addRect(r); })) {
        return;
    }
    QGraphicsRectItem::paint(painter, option, widget);
}

void InteractiveEllipse::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    // An ellipse item with a span of less than a full turn is a pie, which is left to the toolkit.
    if (unseen(*painter, *this, option) ||
        (spanAngle() == 360 * 16 && stamped(*painter, *this, option, rect(), stampedRect, stampShape,
                                            [](QPainterPath& outline, const QRectF& r) { outline.addEllipse(r); }))) {
        return;
    }
    QGraphicsEllipseItem::paint(painter, option, widget);
}

void InteractiveEllipse::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        onEvent(this, WidgetEvent::LeftPress);
    } else if (event->button() == Qt::RightButton) {
        onEvent(this, WidgetEvent::RightPress);
    }
    QGraphicsEllipseItem::mousePressEvent(event);
    event->accept();
}

void InteractiveEllipse::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        onEvent(this, WidgetEvent::LeftRelease);
    } else if (event->button() == Qt::RightButton) {
        onEvent(this, WidgetEvent::RightRelease);
    }
    QGraphicsEllipseItem::mouseReleaseEvent(event);
    event->accept();
}
