#include "widgets/qt/widgets/QtBackgroundWidget.h"

#include <QContextMenuEvent>

QtBackgroundWidget::QtBackgroundWidget(QWidget* parent) : QWidget(parent) {}

void QtBackgroundWidget::contextMenuEvent(QContextMenuEvent* event) {
    // The base handler would ignore the event and let it climb to the parents; the background is the last stop.
    event->accept();
    if (contextMenuCallback) {
        contextMenuCallback();
    }
}
