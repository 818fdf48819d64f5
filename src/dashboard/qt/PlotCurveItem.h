#pragma once

#include <QGraphicsPathItem>
#include <QPainter>
#include <QRectF>
#include <QStyleOptionGraphicsItem>
#include <QWidget>

#include <vector>

// The curve of a plot: one line through its path's points in order, in the view's pixels (the plot's scene is its
// view, unscaled), drawn in solid pixels of the pen's colour, as wide as the pen.
//
// It is filled pixel column by pixel column: a column is filled over the rows whose middle lies within half a pen's
// width, across and down, of a point of the line; that is the line drawn with a square pen. A column then depends only
// on the line's extremes about it and where the line enters and leaves that stretch, which is what a reduced curve
// keeps (see plot::curvePoints): a curve of many samples per column draws pixel for pixel as its reduction. The
// toolkit's own outline of a two-pixel line does not (its full and reduced curves part at a few dozen pixels along
// steep edges), and costs a dense curve of thousands of points many times the few hundred boxes filled here.
class PlotCurveItem : public QGraphicsPathItem {
public:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // The path's extent with room for the pen. The toolkit's own outlines the whole path with the pen on every new
    // path, which costs a dense curve more than drawing it.
    QRectF boundingRect() const override;

private:
    // Reused between paints: the lowest and highest y the line reaches about each column.
    std::vector<double> lows;
    std::vector<double> highs;
};
