#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "dashboard/qt/PlotWidget.h"

namespace dashboard_test {

// What the plot's viewport shows: the viewport painted into an image as it paints into the window, with the plot's
// items as they stand.
inline QImage grabPlot(PlotWidget& plot) {
    return plot.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace dashboard_test
