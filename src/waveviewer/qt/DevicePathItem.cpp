#include "waveviewer/qt/DevicePathItem.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace wave_viewer {

void DevicePathItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QTransform toDevice = painter->worldTransform();
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    painter->setWorldTransform(QTransform());
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPainterPath onDevice = toDevice.map(path());
    drawOnDevice(*painter, onDevice, toDevice);
    // The views do not save the painter's state around each item.
    painter->setBrush(Qt::NoBrush);
    painter->setWorldTransform(toDevice);
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
}

void DevicePathItem::drawOnDevice(QPainter& painter, QPainterPath& onDevice, const QTransform&) const {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen());
    painter.drawPath(onDevice);
}

} // namespace wave_viewer
