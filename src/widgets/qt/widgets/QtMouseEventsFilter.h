#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Tells its owner of presses (double clicks count as presses), releases and moves on the watched widget. An event
// with a callback set is handled here and never reaches the widget; every other event goes on as usual.
class QtMouseEventsFilter : public QObject {
    Q_OBJECT

public:
    // Made without a parent; installs itself on watched when that is not null.
    explicit QtMouseEventsFilter(QWidget* watched);
    ~QtMouseEventsFilter() override = default;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // All empty at first; the owner assigns them.
    std::function<void()> leftPressCallback;
    std::function<void()> rightPressCallback;
    std::function<void()> leftReleaseCallback;
    std::function<void()> rightReleaseCallback;
    std::function<void()> mouseMoveCallback;
};
