/*
 * Painting lifts the world transform off the painter, passes it to drawOnDevice as a plain
 * mapping, and puts it back with the antialiasing hint afterwards.
 */
#include "waveviewer/qt/DevicePathItem.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace wave_viewer {

void DevicePathItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QTransform toDevice = painter->worldTransform();
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    // drawOnDevice maps the points itself; with the transform still set they would be mapped
    // twice.
    painter->setWorldTransform(QTransform());
    painter->setRenderHint(QPainter::Antialiasing, false);
    drawOnDevice(*painter, toDevice);
    // The views do not save the painter's state around each item.
    painter->setBrush(Qt::NoBrush);
    painter->setWorldTransform(toDevice);
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
}

void DevicePathItem::drawOnDevice(QPainter& painter, const QTransform& toDevice) const {
    // drawPath also fills with whatever brush is set.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen());
    painter.drawPath(toDevice.map(path()));
}

} // namespace wave_viewer
