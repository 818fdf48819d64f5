#include "studio/qt/ToolkitSettings.h"

#include <QApplication>
#include <QSurfaceFormat>

#include <cstdlib>

void applyToolkitSettings() {
    // The boards and plots draw through OpenGL on the desktop's own implementation.
    setenv("QT_OPENGL", "desktop", 1);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    // Without it, each OpenGL viewport starts over (a new context, its buffers, a frame) whenever its widget is put
    // into another parent, as a log tab's lanes are when they join the viewer.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The toolkit keeps the shaders it compiles in a cache on disk, and syncs each new one to the disk from the thread
    // that draws the window: up to a sixth of a second in which the window does not answer. Compiling its few shaders
    // again at each start costs less.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
}
