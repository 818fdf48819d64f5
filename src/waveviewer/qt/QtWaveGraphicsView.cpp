/*
 * Reports mouse input as view events and scales the scene horizontally about a viewport point. A
 * wheel turn changes nothing here: it goes out as an event, and the zoom comes back through
 * `zoom`. Painting asks `unreadable` before and after drawing, and falls back to the bare
 * background.
 */
#include "waveviewer/qt/QtWaveGraphicsView.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

#include "core/Logger.h"

QtWaveGraphicsView::QtWaveGraphicsView() = default;

QtWaveGraphicsView::~QtWaveGraphicsView() {
    ostrel::log << ostrel::DEBUG << "Destroying view " << std::endl;
}

void QtWaveGraphicsView::zoom(int step, std::size_t x) {
    ostrel::log << ostrel::DEBUG << "void zoom(int zoom_step, double x_delta) " << std::endl;
    ostrel::log << ostrel::DEBUG << "zoom_step " << step << std::endl;
    ostrel::log << ostrel::DEBUG << "x " << x << std::endl;
    zoomIndex += step;
    rescale(x);
    ostrel::log << ostrel::DEBUG << "zoom_index " << zoomIndex << std::endl;
    ostrel::log << ostrel::DEBUG << "current_zoom " << currentZoom << std::endl;
}

void QtWaveGraphicsView::setBaseZoom(double base, std::size_t x) {
    // A zero or non-finite base would spoil `currentZoom`, which the next rescale divides by; such
    // a base leaves the view as it was.
    if (std::isfinite(base) && base > 0.0) {
        baseZoom = base;
        rescale(x);
    }
}

void QtWaveGraphicsView::rescale(std::size_t x) {
    const QPoint anchor(static_cast<int>(x), 0);
    const double before = mapToScene(anchor).x();
    const double old = currentZoom;
    currentZoom = baseZoom * std::pow(1.3, zoomIndex);
    // `scale` multiplies the present transform, so it gets the ratio: from index 1 to 2 on base 1,
    // 1.69 / 1.3 = 1.3.
    scale(currentZoom / old, 1.0);
    const double after = mapToScene(anchor).x();
    // If scene x 100 was under the anchor and 80 is there now, moving by -20 draws 100 where 80
    // was.
    translate(after - before, 0.0);
    centerX = mapToScene(viewport()->rect().center()).x();
}

void QtWaveGraphicsView::wheelEvent(QWheelEvent* event) {
    ostrel::log << ostrel::DEBUG << "wheelEvent" << std::endl;
    // Only the sign counts: deltas of 120 and 240 both give one step.
    const int step = event->angleDelta().y() > 0 ? 1 : -1;
    const auto x = static_cast<std::int64_t>(std::round(event->position().x()));
    Subject<WaveGraphicsZoomEvent>::notify({step, x});
    event->accept();
}

void QtWaveGraphicsView::mouseMoveEvent(QMouseEvent* event) {
    Subject<WaveGraphicsMoveEvent>::notify({event->position().x()});
}

void QtWaveGraphicsView::mousePressEvent(QMouseEvent* event) {
    // Items such as cursor flags take their presses first.
    event->ignore();
    QGraphicsView::mousePressEvent(event);
    // Still ignored after the base handler means that nothing in the scene took the press.
    if (!event->isAccepted()) {
        Subject<WaveGraphicsClickEvent>::notify({});
    }
}

void QtWaveGraphicsView::leaveEvent(QEvent* event) {
    QGraphicsView::leaveEvent(event);
    ostrel::log << ostrel::DEBUG << "Mouse left the widget" << std::endl;
    Subject<WaveGraphicsLeaveEvent>::notify({});
}

void QtWaveGraphicsView::paintEvent(QPaintEvent* event) {
    QElapsedTimer timer;
    timer.start();
    // Asked ahead of `beforePaint`, so that no lane is brought up to date for a paint that shows
    // only background.
    if (unreadable && unreadable()) {
        paintBackgroundOnly(event->rect());
        return;
    }
    if (beforePaint) {
        beforePaint();
    }
    QGraphicsView::paintEvent(event);
    // A read of this paint (or of a worker meanwhile) met the failed disk: what it drew may hold its zeros.
    if (unreadable && unreadable()) {
        paintBackgroundOnly(event->rect());
    }
    // Every paint: kept below the default threshold.
    ostrel::log << ostrel::DEBUG
                << "QtWaveGraphicsView paint time: " << static_cast<double>(timer.nsecsElapsed()) / 1000.0
                << " microseconds" << std::endl;
}

// Filling with an empty brush would leave the old pixels standing, hence the palette's base colour
// when no background is set.
void QtWaveGraphicsView::paintBackgroundOnly(const QRect& area) {
    QPainter painter(viewport());
    painter.fillRect(area,
                     backgroundBrush().style() != Qt::NoBrush ? backgroundBrush() : palette().brush(QPalette::Base));
}
