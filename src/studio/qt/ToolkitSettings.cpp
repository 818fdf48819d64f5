/*
 * Sets the process-wide rounding policy, so a 150% display scales by 1.5.
 */
#include "studio/qt/ToolkitSettings.h"

#include <QGuiApplication>

void applyToolkitSettings() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}
