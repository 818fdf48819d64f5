#pragma once

#include <QGraphicsView>

#include <cstddef>
#include <functional>

#include "waveviewer/LaneEvents.h"

// The view of a lane. It never scrolls or zooms by itself: the wheel, moves, presses on no item and leaving are
// reported as view events, and the lane zooms it through `zoom`. Zoom changes only the horizontal scale, in steps of
// 1.3, about a point of the viewport.
class QtWaveGraphicsView : public QGraphicsView, public WaveGraphicsEventSubject {
public:
    QtWaveGraphicsView();
    ~QtWaveGraphicsView() override;

    // Zooms by `step` steps keeping the scene point under viewport x where it is; records the centre afterwards.
    void zoom(int step, std::size_t x);
    // Sets the zoom the steps count from (1 unless a view is fitted exactly to its data), keeping the scene point
    // under viewport x where it is.
    void setBaseZoom(double base, std::size_t x);

    double baseZoom = 1.0;    // the horizontal scale at zoom index 0
    double currentZoom = 1.0; // horizontal scale, baseZoom times 1.3 to the power of zoomIndex
    double yScale = 1.0;      // vertical scale, set by the value fit
    int zoomIndex = 0;
    double centerX = 0.0; // scene x at the viewport centre after the last zoom
    // Called before each paint, before anything is drawn.
    std::function<void()> beforePaint;
    // Whether what the view shows can no longer be read (the disk of its log failed): the view then paints its
    // background alone, and a paint during which that came about is painted over before it is shown, so that nothing
    // read since shows.
    std::function<bool()> unreadable;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Brings the horizontal scale to baseZoom x 1.3^zoomIndex about viewport x.
    void rescale(std::size_t x);
    // The view's background over the area to paint, and nothing else.
    void paintBackgroundOnly(const QRect& area);
};
