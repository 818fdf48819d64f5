/*
 * Fills the main window and runs its event loop. The constructor puts a column with a placeholder
 * label into the window, setShowable swaps the widget in that column, and start shows the window
 * and blocks until the application quits. Close requests pass through an event filter that asks a
 * stored function first, unless closeUnguarded has let them through.
 */
#include "shell/qt/QtUIController.h"

#include <QCoreApplication>
#include <QLabel>

#include <utility>

#include "core/Logger.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

QtUIController::QtUIController(QApplication& application, QMainWindow& window)
    : application(application), window(window), centralWidget(new QWidget()),
      column(new QtVBoxLayoutNM(centralWidget)) {
    window.setCentralWidget(centralWidget);
    auto* starting = new QtPlainLabel("Starting...", centralWidget);
    starting->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(starting);
    current = starting;
}

int QtUIController::start() {
    ostrel::log << ostrel::DEBUG << "Starting the QtController" << std::endl;
    window.show();
    return QApplication::exec();
}

void QtUIController::setShowable(UIShowable* showable) {
    ostrel::log << ostrel::DEBUG << "Setting main showable" << std::endl;
    if (current != nullptr) {
        current->hide();
        column->removeWidget(current);
    }
    ostrel::log << ostrel::DEBUG << "Prev main showable removed" << std::endl;
    auto* widget = static_cast<QWidget*>(showable->getShowable());
    current = widget;
    column->addWidget(widget);
    ostrel::log << ostrel::DEBUG << "Adding new showable" << std::endl;
    widget->show();
    ostrel::log << ostrel::DEBUG << "New showable added" << std::endl;
}

void QtUIController::guardClose(std::function<bool()> mayClose) {
    closeFilter.mayClose = std::move(mayClose);
    window.installEventFilter(&closeFilter);
}

void QtUIController::closeUnguarded() {
    // Set before close(), which delivers its close event at once: the filter would otherwise ask
    // the guard again.
    closeFilter.unguarded = true;
    window.close();
    // Whatever other window is still open, the studio ends.
    QCoreApplication::quit();
}

bool QtUIController::CloseFilter::eventFilter(QObject*, QEvent* event) {
    // The tests run left to right, so mayClose is called only for a close event, while the guard
    // is on and a function is set. False passes the event on to the window.
    if (event->type() != QEvent::Close || unguarded || !mayClose || mayClose()) {
        return false;
    }
    event->ignore();
    return true;
}
