#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "widgets/qt/widgets/QtMouseEventsFilter.h"

namespace {

// A widget that notes every mouse event that reaches it.
class RecordingWidget : public QWidget {
public:
    std::vector<QEvent::Type> seen;

protected:
    void mousePressEvent(QMouseEvent* event) override { note(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { note(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { note(event); }
    void mouseMoveEvent(QMouseEvent* event) override { note(event); }

private:
    void note(QMouseEvent* event) {
        seen.push_back(event->type());
        event->accept();
    }
};

enum Slot { LeftPress, RightPress, LeftRelease, RightRelease, Move, None };
constexpr int kSlots = 5;

struct Counters {
    std::array<int, kSlots> calls{};
};

void fillAll(QtMouseEventsFilter& filter, Counters& counters) {
    filter.leftPressCallback = [&counters] { ++counters.calls[LeftPress]; };
    filter.rightPressCallback = [&counters] { ++counters.calls[RightPress]; };
    filter.leftReleaseCallback = [&counters] { ++counters.calls[LeftRelease]; };
    filter.rightReleaseCallback = [&counters] { ++counters.calls[RightRelease]; };
    filter.mouseMoveCallback = [&counters] { ++counters.calls[Move]; };
}

// A drag: without mouse tracking, a widget hears of moves only while a button is held.
void sendMove(QWidget& widget) {
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), widget.mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

struct EventCase {
    const char* name;
    std::function<void(QWidget&)> send;
    Slot expected;
};

std::vector<EventCase> eventCases() {
    return {
        {"left press", [](QWidget& w) { QTest::mousePress(&w, Qt::LeftButton); }, LeftPress},
        {"left release", [](QWidget& w) { QTest::mouseRelease(&w, Qt::LeftButton); }, LeftRelease},
        {"left double click", [](QWidget& w) { QTest::mouseDClick(&w, Qt::LeftButton); }, LeftPress},
        {"right press", [](QWidget& w) { QTest::mousePress(&w, Qt::RightButton); }, RightPress},
        {"right release", [](QWidget& w) { QTest::mouseRelease(&w, Qt::RightButton); }, RightRelease},
        {"right double click", [](QWidget& w) { QTest::mouseDClick(&w, Qt::RightButton); }, RightPress},
        {"move", [](QWidget& w) { sendMove(w); }, Move},
        {"middle press", [](QWidget& w) { QTest::mousePress(&w, Qt::MiddleButton); }, None},
        {"middle release", [](QWidget& w) { QTest::mouseRelease(&w, Qt::MiddleButton); }, None},
        {"middle double click", [](QWidget& w) { QTest::mouseDClick(&w, Qt::MiddleButton); }, None},
    };
}

TEST(QtMouseEventsFilter, EachEventRunsItsOneCallbackAndIsConsumed) {
    for (const auto& c : eventCases()) {
        SCOPED_TRACE(c.name);
        RecordingWidget widget;
        QtMouseEventsFilter filter(&widget);
        Counters counters;
        fillAll(filter, counters);

        c.send(widget);

        for (int slot = 0; slot < kSlots; ++slot) {
            EXPECT_EQ(counters.calls[slot], slot == c.expected ? 1 : 0) << "callback " << slot;
        }
        // Handled events stop at the filter; the middle button is nobody's and goes on to the widget.
        EXPECT_EQ(widget.seen.size(), c.expected == None ? 1u : 0u);
    }
}

TEST(QtMouseEventsFilter, AnEmptyCallbackLetsItsEventThrough) {
    // No callback at all: the filter changes nothing.
    for (const auto& c : eventCases()) {
        SCOPED_TRACE(c.name);
        RecordingWidget widget;
        QtMouseEventsFilter filter(&widget);
        c.send(widget);
        EXPECT_EQ(widget.seen.size(), 1u);
    }
    // Only a left-press callback: a right press reaches the widget, a left press does not.
    RecordingWidget widget;
    QtMouseEventsFilter filter(&widget);
    int leftPresses = 0;
    filter.leftPressCallback = [&leftPresses] { ++leftPresses; };
    QTest::mousePress(&widget, Qt::RightButton);
    QTest::mouseRelease(&widget, Qt::RightButton);
    QTest::mousePress(&widget, Qt::LeftButton);
    QTest::mouseRelease(&widget, Qt::LeftButton);
    EXPECT_EQ(leftPresses, 1);
    EXPECT_EQ(widget.seen, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                                      QEvent::MouseButtonRelease}));
}

TEST(QtMouseEventsFilter, ADoubleClickIsASecondPress) {
    RecordingWidget widget;
    QtMouseEventsFilter filter(&widget);
    Counters counters;
    fillAll(filter, counters);
    // What a window system delivers for a double click.
    QTest::mousePress(&widget, Qt::LeftButton);
    QTest::mouseRelease(&widget, Qt::LeftButton);
    QTest::mouseDClick(&widget, Qt::LeftButton);
    QTest::mouseRelease(&widget, Qt::LeftButton);
    EXPECT_EQ(counters.calls[LeftPress], 2);
    EXPECT_EQ(counters.calls[LeftRelease], 2);
    EXPECT_TRUE(widget.seen.empty());
}

TEST(QtMouseEventsFilter, ACallbackMayDestroyItsOwnFilter) {
    RecordingWidget widget;
    auto filter = std::make_unique<QtMouseEventsFilter>(&widget);
    int afterwards = 0;
    // The owner goes away from inside its own callback, as a dialog's button does when the press closes it.
    filter->leftPressCallback = [&filter, &afterwards, marker = std::make_shared<int>(7)] {
        filter.reset();
        afterwards += *marker;
    };
    QTest::mousePress(&widget, Qt::LeftButton);
    EXPECT_EQ(afterwards, 7);
    EXPECT_EQ(filter, nullptr);
    EXPECT_TRUE(widget.seen.empty());
    // With the filter gone, the widget gets its events again.
    QTest::mouseRelease(&widget, Qt::LeftButton);
    EXPECT_EQ(widget.seen.size(), 1u);
}

TEST(QtMouseEventsFilter, WithoutAWatchedWidgetItInstallsNothing) {
    QtMouseEventsFilter filter(nullptr);
    EXPECT_EQ(filter.parent(), nullptr);
    // Installed by hand later, it works as usual.
    RecordingWidget widget;
    widget.installEventFilter(&filter);
    bool pressed = false;
    filter.leftPressCallback = [&pressed] { pressed = true; };
    QTest::mousePress(&widget, Qt::LeftButton);
    QTest::mouseRelease(&widget, Qt::LeftButton);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(widget.seen.size(), 1u);
}

} // namespace
