#pragma once

#include <string>

#include "core/Observer.h"

// What the lanes' panels report to their lanes, and what the lanes report to the viewer.
namespace wave_viewer {

class WaveLane;

// The signal lane's panel: its height handle moved dy pixels (down positive) since the previous report.
struct WaveLaneControlResizeEvent {
    int dy = 0;
};
struct WaveLaneControlFitYEvent {};
struct WaveLaneControlConfigEvent {};
struct WaveLaneControlPressEvent {};
struct WaveLaneControlRightPressEvent {};
struct WaveLaneControlReleaseEvent {};
struct WaveLaneControlDragEvent {};

class WaveLaneControlEventSubject : public Subject<WaveLaneControlResizeEvent>,
                                    public Subject<WaveLaneControlFitYEvent>,
                                    public Subject<WaveLaneControlConfigEvent>,
                                    public Subject<WaveLaneControlPressEvent>,
                                    public Subject<WaveLaneControlRightPressEvent>,
                                    public Subject<WaveLaneControlReleaseEvent>,
                                    public Subject<WaveLaneControlDragEvent> {};

// The time lane's panel: its measurement button was released.
class TimeLaneControlEventsDTO {
public:
    virtual ~TimeLaneControlEventsDTO() = default;
};

// The time lane passes its panel's measurement button on to the viewer.
struct MeasurementButtonPressEvent {};

class TimeLaneEventSubject : public Subject<MeasurementButtonPressEvent> {};

// A signal lane passes the gestures on its panel on to the viewer, naming itself.
struct WaveLanePressEvent {
    WaveLane* lane = nullptr;
};
struct WaveLaneRightPressEvent {
    WaveLane* lane = nullptr;
};
struct WaveLaneReleaseEvent {
    WaveLane* lane = nullptr;
};
struct WaveLaneDragEvent {
    WaveLane* lane = nullptr;
};

class WaveLaneEventSubject : public Subject<WaveLanePressEvent>,
                             public Subject<WaveLaneRightPressEvent>,
                             public Subject<WaveLaneReleaseEvent>,
                             public Subject<WaveLaneDragEvent> {};

} // namespace wave_viewer

// What the lane configuration window hands back: the colour the user chose, a theme colour name.
struct WaveLaneConfigWindowResult {
    std::string colorName;
};
