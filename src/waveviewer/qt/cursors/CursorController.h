#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/AssetManager.h"
#include "waveviewer/AxisAdapter.h"
#include "waveviewer/LaneEvents.h"
#include "waveviewer/qt/cursors/LaneCursors.h"

namespace wave_viewer {

class Lane;
class TimeLane;
class WaveLane;

// The three cursors that run through every lane at one time: the explore cursor following the mouse, and the left
// and right measurement flags that the user picks up and drops by clicking them on the time lane. With measurements
// on, the time lane's panel shows the time between the flags and every lane's panel the values at the flags and
// their difference.
class CursorController {
public:
    enum Cursors : int { Explore = 0, LeftFlag = 1, RightFlag = 2 };

    CursorController(AssetManager* manager, AxisAdapter* xAxis, TimeLane* timeLane);
    ~CursorController();
    CursorController(const CursorController&) = delete;
    CursorController& operator=(const CursorController&) = delete;

    // The time lane's explore cursor and two flags.
    void createInitialCursors();
    // A wave lane's three cursors, hidden; the lane joins the measured lanes.
    void createLaneCursors(WaveLane* lane);
    void moveEvent(const LaneMoveEvent& event);
    // Snaps the time to the lane's nearest sample, holds it within [low, high] and moves the cursor there; on a wave
    // lane the cursor shows the value.
    void moveCursor(Cursors c, Lane* lane, double time, double low, double high);
    void setCursor(Cursors c, double time);
    void hideCursor(Cursors c);
    void setLaneCursorYHint(Lane* lane, Cursors c, double value, const std::string& unit);
    void updateMeasurements();
    void toggleMeasurements();
    // A press on a lane that no item took: a carried flag is put down.
    void laneClick();
    void leftFlagClick();
    void rightFlagClick();
    // The flags' overlays on the time lane.
    FlagLaneCursor* flag(Cursors c);
    Overlay* cursor(Lane* lane, Cursors c);

    AssetManager* assetManager;
    AxisAdapter* xAxis;
    TimeLane* timeLane;
    std::vector<WaveLane*> waveLanes;
    std::map<Lane*, std::map<Cursors, std::unique_ptr<Overlay>>> laneCursors;
    bool measurementsOn = false;
    // Whether the lanes' numbers can no longer be read: the measurements then say nothing of what was read.
    std::function<bool()> unreadable;
    int heldFlag = 0;

private:
    void flagClick(Cursors c);
    template <typename F> void forEachLane(F&& f);
};

} // namespace wave_viewer
