#include "studio/qt/ToolkitSettings.h"

#include <QApplication>
#include <QSurfaceFormat>

#include <cstdlib>

void applyToolkitSettings() {
    // Should anything ask for OpenGL, it gets the desktop's own implementation. The studio itself draws everything
    // with the toolkit's raster painter: a widget drawn through OpenGL makes the toolkit replace the window it lands
    // in by one composed through OpenGL, and without a graphics processor every repaint of that window then costs
    // several times its drawing. Nor does the studio make the toolkit's shared OpenGL context at start, which would
    // load the OpenGL driver and start its threads for nothing.
    setenv("QT_OPENGL", "desktop", 1);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
}
