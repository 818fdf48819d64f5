#pragma once

#include <QFrame>
#include <QGraphicsItemGroup>
#include <QGraphicsPathItem>
#include <QGraphicsTextItem>
#include <QPen>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/AssetManager.h"
#include "waveviewer/ColumnReads.h"
#include "waveviewer/LaneControlEvents.h"
#include "waveviewer/LaneEvents.h"
#include "waveviewer/qt/ZoomableWave.h"
#include "waveviewer/qt/drag/QtDragOrderable.h"
#include "waveviewer/qt/lanes/Lane.h"
#include "waveviewer/qt/lanes/WaveLaneControl.h"
#include "waveviewer/qt/windows/WaveLaneConfigWindow.h"

class QtHBoxLayoutNM;

namespace wave_viewer {

class WaveLane;

// One group of a signal lane's time grid: 100 vertical lines one decade of time apart.
struct WaveLaneGroove {
    WaveLane* lane = nullptr;
    QGraphicsItemGroup* group = nullptr; // owned by the scene
    QPointer<QGraphicsTextItem> label;   // always empty in a signal lane
};

// A strip of the viewer showing one recorded signal: its panel at the left (name, measured values, fit and
// configuration buttons, height handle) and a view with the signal's level-of-detail wave, a vertical time grid, a
// horizontal value grid with value labels, and a grey cover shown while the lane is dragged to a new place.
//
// Built empty: the creator puts one wave into `waves`, adds its three items to the scene and colours it; every
// operation uses the first wave and needs it there. The panel's press, right press, release and drag go on to the
// viewer as lane events; its height handle resizes the lane (not below 15 mPx); its fit button fits the values.
class WaveLane : public WaveGraphicsEventPassThrough, public WaveLaneEventSubject, public Lane, public QtDragOrderable {
public:
    WaveLane(AssetManager* manager, std::shared_ptr<AxisAdapter>& xAxis);
    ~WaveLane() override;

    // The root widget, as a QWidget*.
    void* getShowable() override;
    void showEmptyPlaceholder() override;
    void hideEmptyPlaceholder() override;

    double getSamplingTime() override;
    // The first wave's value at a time, interpolated between its samples; at or past either end the end sample's.
    double getY(double time) override;
    // The first wave's sample nearest to the time, as (time, value).
    std::pair<double, double> getClosestPoint(double time) override;
    // The other lane's zoom and centre, the waves' level of detail for them, and the time grid.
    void syncTo(Lane* other) override;
    // The waves' level of detail and paths for what the view now shows; also run when the view changes size, unless
    // the lane is out of sight then (it is marked stale instead).
    void refreshWaves();
    // refreshWaves in parts, for a viewer that refreshes several lanes side by side: `aimWaves` takes the view as it
    // now stands (the window's thread), `prepareWaves` makes the waves' paths for it (any thread, touching no widget
    // nor item), `applyWaves` shows them (the window's thread).
    void aimWaves();
    void prepareWaves();
    void applyWaves();
    // prepareWaves as a function that owns what it reads (the waves, and the view aimed at): it may run after the lane
    // has gone, on any thread, as long as nothing else touches the waves meanwhile.
    std::function<void()> preparation() const;
    // A frame of the lane's waves for the view aimed at, planned on the window's thread (`planFrame`), made on any
    // thread (`make`: it owns what it reads and what it makes, may run after the lane has gone, and several frames of
    // the lane may be made at once), shown on the window's thread (`showFrame`). One that a thread is late with is
    // planned and made again elsewhere, and the late one dropped.
    class Frame {
    public:
        void make();

    private:
        friend class WaveLane;
        std::vector<std::pair<std::shared_ptr<ZoomableWave>, ZoomableWave::Frame>> waves_;
    };
    std::shared_ptr<Frame> planFrame() const;
    void showFrame(Frame& frame);
    // Set by a viewer that refreshes the lanes a new size changes together: called instead of refreshWaves when the
    // view changes size while the lane is in sight. Unset: refreshed at once.
    std::function<void(WaveLane&)> onResized;
    // Whether the lane is in sight, as the viewer that shows it tells; unset: always.
    std::function<bool()> inSight;
    // Set by a viewer that makes its lanes' frames itself (see QtWaveViewer::readPagesFrom): refreshWaves hands the
    // lane to it. Unset: refreshWaves makes the frame at once.
    std::function<void(WaveLane&)> makeFrame;
    // What the waves read for the view aimed at (aimWaves).
    void addReads(ColumnReads& reads) const;

    // Shows the time-grid group for the zoom, its origin at 0 when the scene's origin is at the viewport's left
    // edge, else on a round time at the centre.
    void updateGrooves();
    // Fits the values visible in the view into 80 % of its height, centred, and redraws the value grid.
    void fitY();
    // The value-grid step for what the view shows.
    double getYGrooveDelta();
    // Redraws the value grid's lines and labels, `delta` apart.
    void createYGrooves(double delta, const std::string& unit);
    // A new value label, at the view's left edge, centred on viewport y.
    QWidget* createYLabel(int y, const QString& text);
    // What applies the lane configuration window's result: the first wave's colour.
    std::function<void(WaveLaneConfigWindowResult)> controlConfigCallback();

    AssetManager* assetManager;
    QPointer<QWidget> innerWidget;
    QPointer<QtHBoxLayoutNM> outerLayout;
    QPointer<QtHBoxLayoutNM> innerLayout;
    std::vector<std::shared_ptr<ZoomableWave>> waves;
    QPen groovePen;
    std::vector<WaveLaneGroove> grooves;
    WaveLaneGroove* currentGroove = nullptr;
    QGraphicsPathItem* yGrooveItem;
    // The value labels shown now; the ones of a previous grid are deleted.
    std::vector<QPointer<QWidget>> yLabels;
    QPointer<QWidget> placeholder;
    bool hidden = false;
    int height = 0;
    int requestedHeight = 0;
    int heightUnits = 20;
    int minHeightUnits = 15;
    int controlWidthUnits = 35;
    WaveLaneControl control;

    // The colour window for the first wave; it closes, without reporting, when the lane goes.
    void openConfigurationWindow();

protected:
    void fitValues() override { fitY(); }

private:
    QPointer<WaveLaneConfigWindow> configWindow;
    QPointer<QObject> resizeWatch;

    // The time at the viewport's centre as the view now shows it.
    double centreTime();

    // The view the waves are made for (aimWaves).
    struct Aim {
        double zoom = 1.0;
        double centre = 0.0;
        double width = 0.0;
    };
    Aim aim_;
};

} // namespace wave_viewer
