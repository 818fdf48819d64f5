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
// It is drawn pixel column by pixel column: each column is filled over the stretch of rows that the line reaches
// within half the pen's width of the column's middle, across and down. That is the line drawn with a square pen, and
// a pixel is filled exactly when the line passes that near its centre. A column depends only on the line's extremes
// about it and where the line enters and leaves that stretch, which is what a reduced curve keeps (see
// plot::curvePoints): a curve of many samples per column draws pixel for pixel as its reduction. Filling a few
// hundred columns also costs a small part of what the toolkit's outline of a two-pixel line through thousands of
// points costs, and without its rounding of every point to a 64th of a pixel, which makes the outlines of the full
// curve and of its reduction part at many pixels along their edges.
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
