#pragma once

#include <QColor>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QList>
#include <QString>

#include <vector>

// The buffer records have a member named like a keyword macro of the toolkit.
#pragma push_macro("signals")
#undef signals
#include "model/signals/SignalBuffers.h"
#pragma pop_macro("signals")
#include "dashboard/PlotScale.h"

// The recent history of one signal drawn as a line over a value grid: eleven vertical lines, horizontal lines at a
// rounded value step and, when asked for, value labels at the left edge. It draws its own copy of the history,
// which the owner writes together with the range and time span before calling updateGrid and updateSignal.
// The scene rectangle is always (0, 0, W, H), the view's size in pixels.
class PlotWidget : public QGraphicsView {
public:
    PlotWidget(QWidget* parent, double mPx, bool showLabels, const QString& gridLineColour,
               const QString& backgroundColour, const QString& labelBackgroundColour, const QString& labelTextColour,
               const QString& curveColour);
    ~PlotWidget() override = default;

    // Rebuilds the curve from the buffer. An empty buffer, or one whose values and times differ in length, keeps
    // the last curve. An empty range is widened to [min - 1, max + 1] and stays so.
    void updateSignal();
    // Rebuilds the grid lines and labels.
    void updateGrid();

    // With decimation on (the default) a history of many samples per pixel column is drawn through each column's
    // extremes only, which gives the same picture at a cost that follows the width. Off draws every sample.
    void setDecimation(bool on) { decimation = on; }
    bool decimating() const { return decimation; }

    TimedSignalBuffer buffer;
    double timeSpan = 1.0;
    double min = 0.0;
    double max = 1.0;

    QGraphicsPathItem* curveItem() const { return curve; }
    const QList<QGraphicsItem*>& gridItemList() const { return gridItems; }
    const QList<QGraphicsItem*>& labelItemList() const { return labelItems; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addLabel(double value, double y);

    QGraphicsScene* plotScene;
    QGraphicsPathItem* curve;
    QList<QGraphicsItem*> gridItems;
    QList<QGraphicsItem*> labelItems;
    QString labelSuffix;
    double mPx;
    bool showLabels;
    bool decimation = true;
    QColor gridLineColour;
    QColor backgroundColour;
    QColor labelBackgroundColour;
    QColor labelTextColour;
    QColor curveColour;
    // Reused between refreshes, so that a refresh allocates nothing once warm.
    std::vector<plot::Point> points;
};
