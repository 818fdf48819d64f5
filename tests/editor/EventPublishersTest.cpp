/*
 * Checks that the publishers pass an event to the one receiver set at that moment and drop it when
 * there is none. Recorders stand in as receivers and keep what arrives, so each test compares
 * whole lists, which also catches extra or reordered events. Board events travel alone, while
 * widget events travel with a source whose type is the publisher's template argument.
 */
#include "editor/EventPublishers.h"
#include "editor/DesignEditorController.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class BoardRecorder : public BoardEventsController {
public:
    void receiveEvent(BoardEvent event) override { events.push_back(event); }
    std::vector<BoardEvent> events;
};

// A mode that records what reaches it through each of its receiver bases.
class RecordingMode : public DesignEditorController {
public:
    // The source type picks the overload: a name with a widget event lands here, a lone board
    // event in the one below.
    void receiveEvent(std::string name, WidgetEvent event) override { widgetEvents.emplace_back(name, event); }
    void receiveEvent(BoardEvent event) override { boardEvents.push_back(event); }
    void start(EditorState state) override { started.push_back(state); }
    void stop() override { ++stops; }

    std::vector<std::pair<std::string, WidgetEvent>> widgetEvents;
    std::vector<BoardEvent> boardEvents;
    std::vector<EditorState> started;
    int stops = 0;
};

TEST(EventPublishersTest, BoardEventsGoToTheOneCurrentReceiverOnly) {
    BoardEventsPublisher publisher;
    BoardRecorder first;
    BoardRecorder second;
    // All fields hold distinct, nonzero values, so one lost or swapped on the way would fail the
    // comparison.
    const BoardEvent wheel{BoardEventType::Wheel, {12.0, -7.0}, -120.0};

    publisher.onEvent(wheel); // no receiver yet: dropped
    publisher.setController(&first);
    publisher.onEvent(wheel);
    // Replaces the first receiver instead of adding a second: the Move must not appear in the
    // first one's list.
    publisher.setController(&second);
    publisher.onEvent(BoardEvent{BoardEventType::Move, {1, 2}, 0});
    // Null detaches the receiver, and the wheel event that follows is dropped as before the first
    // was set.
    publisher.setController(nullptr);
    publisher.onEvent(wheel);

    EXPECT_EQ(first.events, (std::vector<BoardEvent>{wheel}));
    EXPECT_EQ(second.events, (std::vector<BoardEvent>{BoardEvent{BoardEventType::Move, {1, 2}, 0}}));
}

TEST(EventPublishersTest, WidgetEventsCarryTheirSourceToTheReceiver) {
    WidgetEventsPublisher<std::string> byName;
    RecordingMode mode;
    byName.onEvent("R1", WidgetEvent::LeftPress); // no receiver yet: dropped
    byName.setController(&mode);
    byName.onEvent("R1", WidgetEvent::DoubleClick);
    byName.onEvent("C2", WidgetEvent::Special);
    byName.setController(nullptr);
    byName.onEvent("R1", WidgetEvent::LeftRelease);
    // Two of the four events arrive, in order: the LeftPress came before a receiver was set and
    // the LeftRelease after it was removed.
    EXPECT_EQ(mode.widgetEvents, (std::vector<std::pair<std::string, WidgetEvent>>{{"R1", WidgetEvent::DoubleClick},
                                                                                   {"C2", WidgetEvent::Special}}));

    // Pointer sources arrive as the very object that published.
    struct Marker : WidgetEventsPublisher<Marker*> {};
    // One recorder serves both markers, so the pointer is what tells their events apart.
    struct MarkerRecorder : WidgetEventsController<Marker*> {
        void receiveEvent(Marker* source, WidgetEvent event) override { seen.emplace_back(source, event); }
        std::vector<std::pair<Marker*, WidgetEvent>> seen;
    };
    Marker a;
    Marker b;
    MarkerRecorder recorder;
    a.setController(&recorder);
    b.setController(&recorder);
    // The publisher does not add itself as the source; the caller passes it.
    a.onEvent(&a, WidgetEvent::HoverEnter);
    b.onEvent(&b, WidgetEvent::RightRelease);
    EXPECT_EQ(recorder.seen, (std::vector<std::pair<Marker*, WidgetEvent>>{{&a, WidgetEvent::HoverEnter},
                                                                           {&b, WidgetEvent::RightRelease}}));
}

TEST(EventPublishersTest, AModeReceivesBoardAndWidgetEventsThroughItsBases) {
    RecordingMode mode;
    BoardEventsPublisher board;
    WidgetEventsPublisher<std::string> widgets;
    // The same object goes to both publishers, converted to a different receiver base each time,
    // so each event must end up in its own list.
    board.setController(&mode);
    widgets.setController(&mode);

    board.onEvent(BoardEvent{BoardEventType::LeftPress, {3, 4}, 0});
    widgets.onEvent("U1", WidgetEvent::HoverEnter);

    EXPECT_EQ(mode.boardEvents, (std::vector<BoardEvent>{BoardEvent{BoardEventType::LeftPress, {3, 4}, 0}}));
    EXPECT_EQ(mode.widgetEvents, (std::vector<std::pair<std::string, WidgetEvent>>{{"U1", WidgetEvent::HoverEnter}}));
}

} // namespace
