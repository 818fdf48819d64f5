#pragma once

#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QLineF>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

// A line of a schematic drawing, drawn from its stamp (see ShapeStamps.h) where a stamp gives the same picture.
// The toolkit's line item also works its bounding rectangle out by stroking its shape, and the view asks for it for
// every line in every frame; this one keeps its shape and bounding rectangle until its line or pen change, and takes
// them from another line of the same place and pen where there is one (the lines of every part of a kind).
class SchematicLineItem : public QGraphicsLineItem {
public:
    using QGraphicsLineItem::QGraphicsLineItem;
    ~SchematicLineItem() override = default;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // Brings the kept shape, bounds and stamp up to the current line and pen.
    void refresh() const;

    mutable bool known = false;
    mutable QLineF shownLine;
    mutable QPen shownPen;
    mutable QPainterPath shownShape;
    mutable QRectF shownBounds;
    mutable int stampShape = -1; // the line from its first point, as a stamped shape
};

// An outline of a schematic drawing (an arc of a part), drawn from its stamp (see ShapeStamps.h) where a stamp gives
// the same picture. Its bounding rectangle is the toolkit's, worked out once per outline and pen for every item.
class SchematicPathItem : public QGraphicsPathItem {
public:
    using QGraphicsPathItem::QGraphicsPathItem;
    ~SchematicPathItem() override = default;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // Brings the kept outline's number up to the current path.
    void refreshShape() const;

    mutable QPainterPath stampedPath;
    mutable int stampShape = -1;
    mutable bool boundsKnown = false;
    mutable QPen boundsPen;
    mutable QRectF bounds;
};
