#pragma once

#include <cstdint>

#include "core/Observer.h"

// What a lane's view reports of the mouse, and what a lane reports to the viewer and the cursors.

struct WaveGraphicsZoomEvent {
    int step = 0;       // +1 or -1
    std::int64_t x = 0; // viewport x of the mouse
};
struct WaveGraphicsMoveEvent {
    double x = 0.0; // viewport x of the mouse
};
struct WaveGraphicsClickEvent {};
struct WaveGraphicsLeaveEvent {};

// The four view events, in the order zoom, click, move, leave.
class WaveGraphicsEventSubject : public Subject<WaveGraphicsZoomEvent>,
                                 public Subject<WaveGraphicsClickEvent>,
                                 public Subject<WaveGraphicsMoveEvent>,
                                 public Subject<WaveGraphicsLeaveEvent> {
public:
    virtual ~WaveGraphicsEventSubject() = default;
};

class WaveGraphicsEventObserver : public Observer<WaveGraphicsZoomEvent>,
                                  public Observer<WaveGraphicsClickEvent>,
                                  public Observer<WaveGraphicsMoveEvent>,
                                  public Observer<WaveGraphicsLeaveEvent> {};

// Passes every view event on, unchanged, to its own subscribers.
class WaveGraphicsEventPassThrough : public WaveGraphicsEventObserver, public WaveGraphicsEventSubject {
public:
    void onUpdate(const WaveGraphicsZoomEvent& event) override { Subject<WaveGraphicsZoomEvent>::notify(event); }
    void onUpdate(const WaveGraphicsClickEvent& event) override { Subject<WaveGraphicsClickEvent>::notify(event); }
    void onUpdate(const WaveGraphicsMoveEvent& event) override { Subject<WaveGraphicsMoveEvent>::notify(event); }
    void onUpdate(const WaveGraphicsLeaveEvent& event) override { Subject<WaveGraphicsLeaveEvent>::notify(event); }
};

namespace wave_viewer {

class Lane;

struct LaneZoomEvent {
    int step = 0;
    double time = 0.0; // the view event's x through the time axis alone, without the view's transform
};
struct LaneMoveEvent {
    double x = 0.0;    // viewport x
    double time = 0.0; // seconds under the mouse
    Lane* lane = nullptr;
};
struct LaneClickEvent {
    Lane* lane = nullptr;
};
struct LaneLeaveEvent {
    Lane* lane = nullptr;
};

} // namespace wave_viewer
