#pragma once

#include <QGraphicsLineItem>
#include <QLineF>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

// A line of a schematic drawing. The toolkit's line item works its bounding rectangle out by stroking its shape, and
// the view asks for it for every line in every frame, so a board of a thousand parts stroked each of its lines twice
// per frame. This one keeps its shape and bounding rectangle until its line or pen change.
class SchematicLineItem : public QGraphicsLineItem {
public:
    using QGraphicsLineItem::QGraphicsLineItem;
    ~SchematicLineItem() override = default;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;

private:
    // Brings the kept shape up to the current line and pen.
    void refresh() const;

    mutable bool known = false;
    mutable QLineF shownLine;
    mutable QPen shownPen;
    mutable QPainterPath shownShape;
    mutable QRectF shownBounds;
};
