/*
 * Forwards key, resize and destruction events to optional hooks, then or first letting QWidget do
 * its own handling; an empty hook is skipped.
 */
#include "tabs/qt/QtDesignTabWidget.h"

#include <QKeyEvent>
#include <QResizeEvent>

#include <utility>

#include "editor/qt/KeyTranslation.h"

QtDesignTabWidget::~QtDesignTabWidget() {
    if (endHook) {
        // Moved to a local, so the function stays alive if the member changes while it runs.
        std::function<void()> hook = std::move(endHook);
        hook();
    }
}

void QtDesignTabWidget::keyPressEvent(QKeyEvent* event) {
    if (keyHandler) {
        keyHandler(translateQKeyEvent(event));
    }
    QWidget::keyPressEvent(event);
}

void QtDesignTabWidget::keyReleaseEvent(QKeyEvent* event) {
    if (keyHandler) {
        keyHandler(translateQKeyEvent(event));
    }
    QWidget::keyReleaseEvent(event);
}

void QtDesignTabWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (resizeHook) {
        resizeHook();
    }
}
