#pragma once

#include <QGraphicsItemGroup>
#include <QGraphicsTextItem>
#include <QPen>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

#include "ui/AssetManager.h"
#include "ui/UIShowable.h"
#include "waveviewer/LaneControlEvents.h"
#include "waveviewer/LaneEvents.h"
#include "waveviewer/qt/Lane.h"
#include "waveviewer/qt/TimeLaneControl.h"

class QtHBoxLayoutNM;

namespace wave_viewer {

class TimeLane;

// One tick group of the ruler: 100 ticks one decade of time apart, labelled with their offset from the group's
// origin, and the bold label at the origin that carries the origin's time.
struct TimeLaneGroove {
    TimeLane* lane = nullptr;
    QGraphicsItemGroup* group = nullptr; // owned by the scene
    QPointer<QGraphicsTextItem> zeroLabel;
};

// The time ruler on top of the viewer: a low lane with its panel (time between the flags, measurement switch) and a
// view of ticks labelled with times. Of eleven pre-built tick groups, 10 ns to 100 s apart, the one that suits the
// zoom is shown, its origin on a round time near the centre. The panel's measurement switch is passed on as a
// MeasurementButtonPressEvent.
class TimeLane : public UIShowable, public WaveGraphicsEventPassThrough, public TimeLaneEventSubject, public Lane {
public:
    TimeLane(AssetManager* manager, std::shared_ptr<AxisAdapter>& xAxis);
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

    AssetManager* assetManager;
    QPointer<QtHBoxLayoutNM> layout;
    std::vector<TimeLaneGroove> grooves;
    TimeLaneGroove* currentGroove = nullptr;
    int heightUnits = 5;
    int controlWidthUnits = 35;
    QPen groovePen;
    TimeLaneControl control;
};

} // namespace wave_viewer
