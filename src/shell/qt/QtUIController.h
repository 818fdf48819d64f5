#pragma once

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "ui/UIController.h"

class QtVBoxLayoutNM;

// The main window's content holder: a central widget with one column that shows "Starting..." until the
// application hands it the main layout. A plain widget: an OpenGL one, even empty, would make the window compose
// every frame through OpenGL, whole, which without a graphics processor costs each repaint tens of milliseconds. Every
// widget it shows stays a child of the central widget; the main window owns them all, so the controller deletes
// nothing.
class QtUIController : public UIController {
public:
    QtUIController(QApplication& application, QMainWindow& window);
    ~QtUIController() override = default;

    QtUIController(const QtUIController&) = delete;
    QtUIController& operator=(const QtUIController&) = delete;

    // Shows the main window and runs the event loop; returns the exit code given to the application.
    int start() override;
    // Hides the current content (it is kept, hidden) and shows the showable's widget in its place.
    void setShowable(UIShowable* showable) override;
    // Through a filter of the window's close events.
    void guardClose(std::function<bool()> mayClose) override;
    void closeUnguarded() override;

    QApplication& application;
    QMainWindow& window;
    QWidget* centralWidget;
    QtVBoxLayoutNM* column;
    QPointer<QWidget> current;

private:
    // Takes the window's close events to the guard.
    class CloseFilter : public QObject {
    public:
        bool eventFilter(QObject* watched, QEvent* event) override;
        std::function<bool()> mayClose;
        bool unguarded = false;
    };
    CloseFilter closeFilter;
};
