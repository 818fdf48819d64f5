#pragma once

#include <QWidget>

#include <functional>

#include "editor/EditorEvents.h"

// A design tab's root widget: hands every key to the editor before the toolkit's own handling, and reports its
// resizes and its end to the tab.
class QtDesignTabWidget : public QWidget {
    Q_OBJECT

public:
    QtDesignTabWidget() : QWidget(nullptr) {}
    // Runs the end hook first, while the children (the board among them) still exist.
    ~QtDesignTabWidget() override;

    QtDesignTabWidget(const QtDesignTabWidget&) = delete;
    QtDesignTabWidget& operator=(const QtDesignTabWidget&) = delete;

    std::function<void(KeyEvent)> keyHandler;
    std::function<void()> resizeHook;
    std::function<void()> endHook;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
