#pragma once

#include <QGraphicsPathItem>

class QPainter;
class QTransform;

namespace wave_viewer {

// A path item whose path is mapped to device pixels and stroked there, without antialiasing. The lanes scale their
// views unequally (time across, values up), and under such a transform the toolkit strokes a path by outlining and
// triangulating it, which costs many times the stroke itself; the lanes' pens are cosmetic, so the lines come out the
// same.
class DevicePathItem : public QGraphicsPathItem {
public:
    using QGraphicsPathItem::QGraphicsPathItem;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // Draws the path with the painter set to device pixels, where `toDevice` maps the item's units; by default maps
    // the path and strokes it with the pen.
    virtual void drawOnDevice(QPainter& painter, const QTransform& toDevice) const;
};

} // namespace wave_viewer
