#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <utility>
#include <vector>

#include "editor/EventPublishers.h"

namespace board_test {

class BoardRecorder : public BoardEventsController {
public:
    void receiveEvent(BoardEvent event) override { events.push_back(event); }

    std::vector<BoardEventType> types() const {
        std::vector<BoardEventType> result;
        for (const BoardEvent& event : events) {
            result.push_back(event.type);
        }
        return result;
    }
    // The types without the moves that a gesture makes on the way.
    std::vector<BoardEventType> typesWithoutMoves() const {
        std::vector<BoardEventType> result;
        for (const BoardEvent& event : events) {
            if (event.type != BoardEventType::Move) {
                result.push_back(event.type);
            }
        }
        return result;
    }

    std::vector<BoardEvent> events;
};

template <typename Source> class WidgetRecorder : public WidgetEventsController<Source> {
public:
    void receiveEvent(Source source, WidgetEvent event) override {
        sources.push_back(source);
        events.push_back(event);
    }
    std::vector<Source> sources;
    std::vector<WidgetEvent> events;
};

// Input through the window system's path, as the user gives it: the toolkit finds the widget under the point,
// synthesises enter and leave, and turns a second quick press into a double click. Points are in the top-level
// widget's coordinates.
class WindowInput {
public:
    explicit WindowInput(QWidget* topLevel) : window(topLevel->windowHandle()) {}

    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(window, button, {}, at); }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseRelease(window, button, {}, at); }
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseClick(window, button, {}, at); }
    // Press, release, press, release in quick succession.
    void doubleClick(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseDClick(window, button, {}, at); }
    // A move with whatever buttons are held by earlier presses.
    void move(QPoint to) { QTest::mouseMove(window, to); }

private:
    QWindow* window;
};

// Puts the window system's pointer on a global point; false when it did not get there.
inline bool pointerTo(QPoint global) {
    QCursor::setPos(global);
    return QTest::qWaitFor([global] { return QCursor::pos() == global; });
}

// The screen's last pixel, the farthest point from where test windows open, whatever the screen's size.
inline QPoint parkingPoint() {
    return QGuiApplication::primaryScreen()->geometry().bottomRight();
}

// Moves the window system's pointer off the area where test windows open, so that its crossings do not mix
// enter and leave events into what a test sends.
inline bool parkPointer() {
    const bool parked = pointerTo(parkingPoint());
    QApplication::processEvents();
    return parked;
}

// Shows a widget as a window of `size`, or as much of it as the screen has room for beside the parking point, at the
// screen's corner, with the window system's pointer parked first; and waits until it is on screen.
inline void showWithPointerParked(QWidget& window, QSize size) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    window.resize(size.boundedTo(room.size() - QSize(1, 1)));
    window.move(room.topLeft());
    ASSERT_TRUE(parkPointer());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

// A wheel turn at a point of the widget, delivered as the window system's would be (passed on to the parents
// while nobody accepts it); angle deltas in eighths of a degree (120 is one notch).
inline void wheel(QWidget* target, QPoint at, QPoint angleDelta) {
    QWheelEvent event(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
}

} // namespace board_test
