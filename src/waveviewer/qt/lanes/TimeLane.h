#pragma once

#include <QGraphicsItemGroup>
#include <QPen>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

#include "ui/AssetManager.h"
#include "ui/UIShowable.h"
#include "waveviewer/LaneControlEvents.h"
#include "waveviewer/LaneEvents.h"
#include "waveviewer/qt/lanes/Lane.h"
#include "waveviewer/qt/lanes/RulerLabel.h"
#include "waveviewer/qt/lanes/TimeLaneControl.h"

class QtHBoxLayoutNM;

namespace wave_viewer {

class TimeLane;

// One tick group of the ruler: 100 ticks one decade of time apart, labelled with their offset from the group's
// origin, and the bold label at the origin that carries the origin's time.
struct TimeLaneGroove {
    TimeLane* lane = nullptr;
    QGraphicsItemGroup* group = nullptr; // owned by the scene
    RulerLabel* zeroLabel = nullptr;     // owned by the group
    // Whether its labels are made (see TimeLane's deferLabels).
    bool labelled = false;
};

// The time ruler on top of the viewer: a low lane with its panel (time between the flags, measurement switch) and a
// view of ticks labelled with times. Of eleven pre-built tick groups, 10 ns to 100 s apart, the one that suits the
// zoom is shown, its origin on a round time near the centre. The panel's measurement switch is passed on as a
// MeasurementButtonPressEvent.
class TimeLane : public UIShowable, public WaveGraphicsEventPassThrough, public TimeLaneEventSubject, public Lane {
public:
    // With `deferLabels`, a group is labelled when it is first shown for a zoom (updateGrooves): the caller labels
    // the others a group at a time (labelNextGroove), each about a hundredth of a second of work, where the window
    // can spare it; a thousand labels at once would hold the window for a third of a second.
    TimeLane(AssetManager* manager, std::shared_ptr<AxisAdapter>& xAxis, bool deferLabels = false);
    ~TimeLane() override;

    // The root widget, as a QWidget*.
    void* getShowable() override;
    // The time held to the recording's span, at value 0.
    std::pair<double, double> getClosestPoint(double time) override;
    // The other lane's zoom and centre, then the ticks for them.
    void syncTo(Lane* other) override;
    // Shows the tick group for the zoom, its origin at 0 when the scene's origin is at the left edge, else on a round
    // time at the centre.
    void updateGrooves();
    void createTimeGrooves();
    // Labels the next group still without labels; whether any group is still without them.
    bool labelNextGroove();

    AssetManager* assetManager;
    QPointer<QtHBoxLayoutNM> layout;
    std::vector<TimeLaneGroove> grooves;
    TimeLaneGroove* currentGroove = nullptr;
    int heightUnits = 5;
    int controlWidthUnits = 35;
    QPen groovePen;
    TimeLaneControl control;

private:
    void labelGroove(TimeLaneGroove& groove);

    bool labelsLater = false;
};

} // namespace wave_viewer
