#pragma once

#include <QApplication>
#include <QImage>
#include <QWidget>

#include "widgets/qt/LightThemeManager.h"

namespace dashboard_test {

// The studio's own theme, loaded once for the whole program: the widgets look up real icons and colours.
using ostrel_test::lightTheme;

// The pixel's colour as #rrggbb.
inline QString colourAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y).name();
}

} // namespace dashboard_test
