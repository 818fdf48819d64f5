#pragma once

#include <QGraphicsPathItem>

// A path item for the lanes' grids, whose path is a set of straight lines (a move to each line's start and a line to
// its end). It draws the lines one by one: the OpenGL paint engine drops a path of several lines when they are very
// long, and the grid lines span the whole scene.
class GridPathItem : public QGraphicsPathItem {
public:
    using QGraphicsPathItem::QGraphicsPathItem;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
