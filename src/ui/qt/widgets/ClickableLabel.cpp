/*
 * Runs the owner's callback on a left press, before QLabel handles the event.
 */
#include "ui/qt/widgets/ClickableLabel.h"

#include <QMouseEvent>

ClickableLabel::ClickableLabel(QWidget* parent) : QtPlainLabel(parent) {}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && clickCallback) {
        // The copy keeps the running function alive if the click assigns clickCallback anew.
        const std::function<void()> click = clickCallback;
        click();
    }
    QLabel::mousePressEvent(event);
}
