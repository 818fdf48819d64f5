#pragma once

#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/LifetimeGuard.h"
#include "core/system/LeasedMapping.h"
#include "ui/AssetManager.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "ui/UIShowable.h"
#include "waveviewer/AxisAdapter.h"
#include "waveviewer/FramePages.h"
#include "waveviewer/StepFrames.h"
#include "waveviewer/WaveViewConfig.h"
#include "waveviewer/qt/cursors/CursorController.h"
#include "waveviewer/qt/drag/QtDragLayoutController.h"
#include "waveviewer/qt/lanes/TimeLane.h"
#include "waveviewer/qt/lanes/WaveLane.h"
#include "waveviewer/qt/windows/WaveViewConfigWindow.h"
#include "widgets/qt/widgets/QtBackgroundWidget.h"

// The multi-lane signal viewer: the time ruler above a scrolling column of signal lanes, all on one time zoom and
// centre. Zooming is held between the whole recording and ten pixels per sampling interval; zooming out past the
// whole recording fits it again. The viewer owns the cursors and measurements and the reordering of lanes by drag,
// and offers a menu to show, hide and colour lanes.
//
// Callers add one lane per signal, then fit (fitX, resyncWaves, fitY, or fitWhenSized before the viewer is laid
// out). GUI thread only.
class QtWaveViewer : public UIShowable {
public:
    // With `deferRulerLabels`, the caller labels the ruler's tick groups later (TimeLane::labelNextGroove).
    QtWaveViewer(AssetManager* manager, std::shared_ptr<wave_viewer::AxisAdapter>& xAxis,
                 UIGraphicsAccesoryBuilder* builder, bool deferRulerLabels = false);
    ~QtWaveViewer() override;
    QtWaveViewer(const QtWaveViewer&) = delete;
    QtWaveViewer& operator=(const QtWaveViewer&) = delete;

    // The root widget, as a QWidget*; null once it has gone.
    void* getShowable() override;
    void addWaveLane(std::unique_ptr<wave_viewer::WaveLane> lane);
    // A new lane showing the wave, named after it, in the colour of that name; the lane is returned.
    wave_viewer::WaveLane& addWave(const std::shared_ptr<wave_viewer::ZoomableWave>& wave, const std::string& colour);
    // A lane is laid out, fitted and drawn when it first shows: a caller adding many lanes out of sight holds them
    // back and reveals a few at a time once the viewer shows, so that no turn of the window does them all.
    void holdBack(wave_viewer::WaveLane& lane);
    // Shows a held-back lane (unless the user hid it), or one the user shows again, on the time lane's zoom and
    // centre, its values fitted (once it comes into sight, for a lane shown out of sight).
    void reveal(wave_viewer::WaveLane& lane);
    // Whether the window shows any of the lane (not scrolled out of the column's sight, nor hidden, nor in a viewer
    // that is hidden). Zooms, fits and resizes work only on the lanes in sight; the others are brought up to date as
    // they come into sight (a scroll, a new size, a lane or the viewer moved, shown or resized), before they paint.
    bool inSight(const wave_viewer::WaveLane& lane) const;
    // Brings every stale lane now in sight up to date.
    void catchUpLanesInSight();
    // Shows [dataMin, 1.1 x dataMax] on every lane.
    void fitX();
    // Every lane on the time lane's zoom and centre, with the waves' level of detail and grids for it.
    void resyncWaves();
    void fitY();
    // The three fits, now if the views have their size, and again on each new size until the user zooms.
    void fitWhenSized();

    void zoomEvent(const wave_viewer::LaneZoomEvent& event);
    double minZoom();
    double maxZoom();
    void laneControlRightPress(const wave_viewer::WaveLaneRightPressEvent& event);
    void hideShowWindow();
    void hideShowWindowApplyCallback(WaveViewConfigWindowDTO& dto);
    // The viewer's own menu: a right click on empty viewer space.
    void contextMenu();

    AssetManager* assetManager;
    std::shared_ptr<wave_viewer::AxisAdapter> xAxis;
    UIGraphicsAccesoryBuilder* uiBuilder;
    QPointer<QtBackgroundWidget> rootWidget;
    QPointer<QWidget> lanesContainer;
    QPointer<QWidget> contentWidget;
    QPointer<QWidget> trailingWidget;
    QPointer<QVBoxLayout> rootLayout;
    QPointer<QVBoxLayout> lanesLayout;
    QPointer<QVBoxLayout> contentLayout;
    QPointer<QVBoxLayout> trailingLayout;
    QPointer<QScrollArea> scrollArea;
    wave_viewer::TimeLane timeLane;
    std::vector<std::unique_ptr<wave_viewer::WaveLane>> waveLanes;
    wave_viewer::CursorController cursorController;
    QtDragLayoutController dragController;
    // The open "Show/hide signals" window: it goes when the viewer goes.
    QPointer<WaveViewConfigWindow> viewConfigWindow;
    // Whether fitWhenSized shows exactly [dataMin, dataMax] (a zoom between the whole steps) rather than fitX's
    // whole-step fit of [dataMin, 1.1 x dataMax]: the first view of a recording ends where its data end.
    bool fitsDataExactly = false;
    // Fitted on every new size of the view until the user zooms.
    bool followSize = false;
    bool refitQueued = false;
    // The view width of the last fit.
    double fittedWidth = 0.0;
    QPointer<QObject> sizeWatch;
    // Catches up the lanes that come into sight (see inSight).
    QPointer<QObject> sightWatch;
    // Set as the viewer goes: its widgets' last events reach no lane.
    bool closing = false;
    // Set while a lane is shown and laid out (reveal): no lane is brought up to date on a place not yet final.
    bool holdCatchUp = false;
    // Whether the waves' numbers can no longer be read (the disk of the log they come from failed), for a log read in
    // place: the lanes then draw nothing of them, and the measurements say nothing.
    std::function<bool()> unreadable;
    // For waves read in place from the mapped file: a frame whose pages are not all in memory is made on the viewer's
    // own workers, off the window's thread; the lanes show what they showed until it is made (see FramePages). The
    // viewer goes at once whatever those workers still read.
    void readPagesFrom(std::shared_ptr<const LeasedMapping> mapping);
    // Whether frames are being made off the window's thread, reading pages back from the disk.
    bool readingPages() const { return pages_ && pages_->running(); }
    // Told on the window's thread when frames begin or end being made off it (readingPages).
    std::function<void()> readingPagesChanged;
    // The workers that make a step's lanes beside the window's thread (see StepFrames).
    wave_viewer::StepFrames& stepFrames() { return stepFrames_; }

private:
    // Last, so that it goes first: deferred calls of the viewer die with it.
    LifetimeGuard lifetime;

    void createGraphics();
    void refreshWaves(wave_viewer::WaveLane& lane);
    // The waves of the lanes for their views as they now stand, made side by side on the frame workers.
    void refreshLanes(const std::vector<wave_viewer::WaveLane*>& lanes);
    // The lanes a new size changed, refreshed together: on the next turn, or before any lane paints.
    void refreshResized();
    // The lanes of `asked` still in sight, in the viewer's order; those gone out of sight since are marked stale, to be
    // brought up to date as they come back. `asked` is emptied.
    std::vector<wave_viewer::WaveLane*> stillInSight(std::vector<wave_viewer::WaveLane*>& asked);
    // The lane's frames made by the viewer, which knows whether their pages are in memory.
    void takeOverFrames(wave_viewer::WaveLane& lane);
    // The lane's frame waits for its pages, once.
    void waitForPages(wave_viewer::WaveLane& lane);
    // The frames of the lanes that wait for their pages, made off the window's thread, unless some are being made.
    void makeFramesOffThread();
    // Shows the frames made off the window's thread, and makes those asked for meanwhile.
    void showFramesMadeOffThread();
    wave_viewer::StepFrames stepFrames_;
    std::unique_ptr<wave_viewer::FramePages> pages_;
    // Lanes whose frames wait for their pages, and those whose frames are being made off the window's thread (none of
    // the window's own work touches their waves meanwhile).
    std::vector<wave_viewer::WaveLane*> waiting_;
    std::vector<wave_viewer::WaveLane*> offThread_;
    std::vector<wave_viewer::WaveLane*> resized_;
    bool resizeQueued_ = false;
    void fitLane(wave_viewer::Lane& lane);
    // Shows exactly [dataMin, dataMax] on the lane.
    void fitLaneToData(wave_viewer::Lane& lane);
    void fitAll(bool exactly);
    // Runs `f` on every lane in sight; marks the others stale (see Lane::markStale).
    template <typename F> void forLanesInSight(bool refitValues, F&& f);
};
