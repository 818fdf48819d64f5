#pragma once

#include <QColor>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// The buffer records have a member named like a keyword macro of the toolkit.
#pragma push_macro("signals")
#undef signals
#include "model/signals/SignalBuffers.h"
#pragma pop_macro("signals")
#include "dashboard/CurveColumns.h"
#include "dashboard/PlotScale.h"

// The recent history of one signal drawn as a line over a value grid: eleven vertical lines, horizontal lines at a
// rounded value step and, when asked for, value labels at the left edge. It draws its own copy of the history,
// which the owner either writes together with the range and time span before calling updateGrid and updateSignal,
// or brings up to date refresh by refresh with takeHistory. The scene rectangle is always (0, 0, W, H), the view's
// size in pixels.
//
// The window of a time span slides in steps of half a pixel (plot::slidingWindow): the newest sample stands within
// half a pixel of the right edge. A long history is drawn through its reduced columns (see setDecimation), which
// the plot keeps between refreshes: a refresh reduces only the samples that are new, and the columns are built
// again only for another width or time span, or for a history that does not continue the last one.
class PlotWidget : public QGraphicsView {
public:
    PlotWidget(QWidget* parent, double mPx, bool showLabels, const QString& gridLineColour,
               const QString& backgroundColour, const QString& labelBackgroundColour, const QString& labelTextColour,
               const QString& curveColour);
    ~PlotWidget() override = default;

    // Rebuilds the curve from the buffer, written in any way since the last curve. An empty buffer, or one whose
    // values and times differ in length, keeps the last curve. An empty range is widened to [min - 1, max + 1] and
    // stays so.
    void updateSignal();
    // Redraws the curve after a change of range or time span, the buffer unchanged since the last curve.
    void redrawSignal();
    // Brings the buffer up to source (only read during the call) and redraws the curve. A source that continues the
    // buffer, its oldest samples gone from the front and new ones appended, costs what is new: only the new samples
    // are copied and reduced. Any other source is copied whole, as updateSignal would take it. Either way the buffer
    // keeps at most the newest plot_history::kMaxSamples, whatever the source holds.
    void takeHistory(const TimedSignalBuffer& source);
    // Rebuilds the grid lines and labels.
    void updateGrid();

    // With decimation on (the default) a history of many samples per pixel column is drawn through each column's
    // extremes only, which gives the same picture at a cost that follows the width. Off draws every sample.
    void setDecimation(bool on) { decimation = on; }
    bool decimating() const { return decimation; }
    // How often the reduced columns were built from a whole window, rather than from what was new.
    std::size_t columnRebuilds() const { return columns.rebuilds(); }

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
    void drawCurve();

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
    QPolygonF polygon;
    QPainterPath paths[2];
    bool spareIsFirst = false;
    plot::CurveColumns columns;
    // The number of buffer.times[0] in the stream of samples the buffer has held.
    std::uint64_t bufferFront = 0;
};
