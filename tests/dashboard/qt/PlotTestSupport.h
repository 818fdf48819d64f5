#pragma once

#include <QImage>
#include <QOpenGLWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QWidget>

#include "dashboard/qt/PlotWidget.h"

namespace dashboard_test {

// What the plot's OpenGL viewport shows on the screen, as the user sees it. A graphics view paints its viewport
// with a painter rather than through paintGL, so the widget's own framebuffer grab (which re-runs paintGL) comes
// back empty: the test asks for a fresh frame, waits until it has been composed into the window, and reads the
// window's pixels under the viewport.
inline QImage grabPlot(PlotWidget& plot) {
    auto* viewport = static_cast<QOpenGLWidget*>(plot.viewport());
    QSignalSpy swapped(viewport, &QOpenGLWidget::frameSwapped);
    viewport->update();
    if (!swapped.wait(10000)) {
        return QImage();
    }
    QWidget* window = plot.window();
    const QPoint origin = viewport->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), origin.x(), origin.y(), viewport->width(), viewport->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace dashboard_test
