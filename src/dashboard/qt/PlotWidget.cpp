#include "dashboard/qt/PlotWidget.h"

#include <QFontMetrics>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QResizeEvent>

#include <iterator>
#include <optional>

#include "dashboard/DashboardRules.h"
#include "dashboard/qt/PlotCurveItem.h"
#include "model/signals/PlotHistoryBudget.h"

PlotWidget::PlotWidget(QWidget* parent, double mPx, bool showLabels, const QString& gridLineColour,
                       const QString& backgroundColour, const QString& labelBackgroundColour,
                       const QString& labelTextColour, const QString& curveColour)
    : QGraphicsView(parent), mPx(mPx), showLabels(showLabels), gridLineColour(QColor::fromString(gridLineColour)),
      backgroundColour(QColor::fromString(backgroundColour)),
      labelBackgroundColour(QColor::fromString(labelBackgroundColour)),
      labelTextColour(QColor::fromString(labelTextColour)), curveColour(QColor::fromString(curveColour)) {
    plotScene = new QGraphicsScene(this);
    plotScene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(plotScene);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The viewport is a plain widget, drawn by the toolkit's raster painter into the window's buffer. An OpenGL
    // viewport would make the toolkit replace the window it lands in by a new native window that composes every
    // frame through OpenGL, copying and uploading the whole window for any change however small, from then on and
    // whatever tab shows; without a graphics processor that costs several times the plots' own drawing. A new curve
    // repaints the plot whole. Lines and boxes are drawn without antialiasing, in solid pixels of their colours.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setOptimizationFlags(QGraphicsView::DontSavePainterState | QGraphicsView::DontAdjustForAntialiasing);
    setRenderHint(QPainter::Antialiasing, false);

    setBackgroundBrush(QBrush(this->backgroundColour, Qt::SolidPattern));

    curve = new PlotCurveItem();
    curve->setPen(QPen(QBrush(this->curveColour), 2.0));
    plotScene->addItem(curve);

    plotScene->setSceneRect(0, 0, width(), height());
}

void PlotWidget::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    plotScene->setSceneRect(0, 0, event->size().width(), event->size().height());
    updateGrid();
    redrawSignal();
}

void PlotWidget::updateSignal() {
    columns.clear();
    drawCurve();
}

void PlotWidget::redrawSignal() {
    drawCurve();
}

void PlotWidget::takeHistory(const TimedSignalBuffer& source) {
    constexpr std::size_t most = ostrel::plot_history::kMaxSamples;
    buffer.name = source.name;
    if (const std::optional<std::size_t> dropped = followSignalBuffer(buffer, source)) {
        bufferFront += *dropped;
    } else {
        // Only the newest samples the budget holds; assign reuses the deques' blocks.
        const auto skipped = static_cast<std::ptrdiff_t>(source.times.size() > most ? source.times.size() - most : 0);
        buffer.values.assign(std::next(source.values.begin(), skipped), source.values.end());
        buffer.times.assign(std::next(source.times.begin(), skipped), source.times.end());
        columns.clear();
    }
    // A source that keeps more than the budget (a followed one grows by what is new) gives up its oldest samples.
    if (buffer.times.size() > most) {
        const auto over = static_cast<std::ptrdiff_t>(buffer.times.size() - most);
        buffer.times.erase(buffer.times.begin(), buffer.times.begin() + over);
        buffer.values.erase(buffer.values.begin(), buffer.values.begin() + over);
        bufferFront += static_cast<std::uint64_t>(over);
    }
    drawCurve();
}

void PlotWidget::drawCurve() {
    if (buffer.values.empty() || buffer.times.empty() || buffer.values.size() != buffer.times.size()) {
        return;
    }
    const double w = width();
    const double h = height();
    const plot::TimeWindow window = plot::slidingWindow(buffer.times, timeSpan, w);
    plot::widenEmptyRange(min, max);
    const plot::CurveFrame frame{w, h, min, max};
    if (decimation) {
        columns.update(buffer.times, buffer.values, bufferFront, window, w);
    } else {
        columns.clear();
    }
    if (decimation && plot::reduces(buffer.times.size() - window.first, w)) {
        columns.points(window, frame, points);
    } else {
        plot::curvePoints(buffer.times, buffer.values, window, frame, false, points);
    }

    polygon.clear();
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const plot::Point& p : points) {
        polygon.append(QPointF(p.x, p.y));
    }
    // The curve item shares the path it was given last; the other one is ours alone, and clearing it keeps its
    // memory, so that a steady refresh allocates nothing.
    spareIsFirst = !spareIsFirst;
    QPainterPath& path = spareIsFirst ? paths[0] : paths[1];
    path.clear();
    path.reserve(static_cast<int>(polygon.size()));
    path.addPolygon(polygon);
    curve->setPath(path);
}

void PlotWidget::updateGrid() {
    for (QGraphicsItem* item : gridItems) {
        plotScene->removeItem(item);
        delete item;
    }
    for (QGraphicsItem* item : labelItems) {
        plotScene->removeItem(item);
        delete item;
    }
    gridItems.clear();
    labelItems.clear();

    const double w = width();
    const double h = height();
    const QPen gridPen(QBrush(gridLineColour), 1.0, Qt::SolidLine);
    for (int i = 0; i <= 10; ++i) {
        const double x = i * w / 10.0;
        auto* line = new QGraphicsLineItem(x, 0.0, x, h);
        // Half a pixel to the left, the line at x fills the pixel column just left of x: the line at the right edge
        // stays in sight, and the one at the left edge stays out of it.
        line->setPos(-0.5, 0.0);
        line->setPen(gridPen);
        line->setZValue(-1.0);
        plotScene->addItem(line);
        gridItems.append(line);
    }

    // With an empty range (no curve has widened it yet) the lines are placed in the range the curve will use.
    double low = min;
    double high = max;
    plot::widenEmptyRange(low, high);
    const double step = plot::gridStep(min, max, h, mPx);
    for (const double v : plot::gridLineValues(min, max, step)) {
        const double y = h - (v - low) / (high - low) * h;
        auto* line = new QGraphicsLineItem(0.0, y, w, y);
        line->setPen(gridPen);
        line->setZValue(-1.0);
        plotScene->addItem(line);
        gridItems.append(line);
        if (showLabels) {
            addLabel(v, y);
        }
    }
}

void PlotWidget::addLabel(double value, double y) {
    const QString text = QString::number(value, 'f', 1) + labelSuffix;
    const QFontMetrics metrics(font());
    const int tw = metrics.horizontalAdvance(text);
    const int th = metrics.height();
    const int pad = static_cast<int>(mPx);
    const int h = height();
    int ty = dashboard::toPixels(y - th / 2 - pad / 2);
    if (ty < 0) {
        ty = 0;
    } else if (ty + th + pad > h) {
        ty = h - th - pad;
    }

    auto* box = new QGraphicsRectItem(5 - pad, ty, tw + 2 * pad, th + pad);
    box->setBrush(QBrush(labelBackgroundColour, Qt::SolidPattern));
    box->setPen(Qt::NoPen);
    plotScene->addItem(box);
    labelItems.append(box);

    auto* label = new QGraphicsTextItem(text);
    label->setDefaultTextColor(labelTextColour);
    label->setPos(5, ty);
    plotScene->addItem(label);
    labelItems.append(label);
}
