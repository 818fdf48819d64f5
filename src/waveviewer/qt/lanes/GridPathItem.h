#pragma once

#include <QGraphicsPathItem>

// A path item for the lanes' grids, whose path is a set of straight lines (a move to each line's start and a line to
// its end), drawn one line at a time. The raster painter draws the same pixels in the same time from the whole path
// (compared at the lanes' scales, with antialiasing and without, for lines spanning the whole scene), so nothing
// needs the line-by-line drawing any more: a plain path item would serve as well.
class GridPathItem : public QGraphicsPathItem {
public:
    using QGraphicsPathItem::QGraphicsPathItem;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
