#pragma once

#include <QGraphicsSimpleTextItem>

namespace wave_viewer {

// A label of the ruler: one line of plain text a few pixels right of and below its tick, in the view's pixels whatever
// the zoom. Far cheaper to make and draw than a text document per label, of which the ruler has a hundred a group.
//
// A label whose tick lies left of its view's left edge is not drawn: cut by that edge, beside the lane names, it would
// read as another time ("-300ms" as "00ms").
class RulerLabel : public QGraphicsSimpleTextItem {
public:
    // The gap between the tick and the text, in pixels.
    static constexpr double GAP = 4.0;

    RulerLabel();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

} // namespace wave_viewer
