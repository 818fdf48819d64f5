#pragma once

#include <QGraphicsScene>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <utility>

#include "waveviewer/AxisAdapter.h"
#include "waveviewer/LaneEvents.h"
#include "waveviewer/qt/QtWaveGraphicsView.h"

namespace wave_viewer {

// One horizontal strip of the wave viewer: a root widget, a scene and a view on the viewer's shared time axis. It
// turns the view's events into lane events carrying times and itself, and offers what the viewer needs to keep all
// lanes on one zoom and one centre.
//
// The widget, scene and view belong to the Qt object tree of the root widget (the derived lane lays the view out
// below it); whoever shows the lane places the root widget, and the lane deletes it when it goes (unless the Qt tree
// it joined went first).
class Lane : public Subject<LaneZoomEvent>,
             public Subject<LaneClickEvent>,
             public Subject<LaneLeaveEvent>,
             public Subject<LaneMoveEvent> {
public:
    explicit Lane(std::shared_ptr<AxisAdapter>& xAxis);
    virtual ~Lane();
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    // The sample nearest to a time, as (time, value).
    virtual std::pair<double, double> getClosestPoint(double time) = 0;
    virtual double getY(double time);
    virtual double getZoom();
    // Brings the time to the viewport's centre.
    virtual void setCenter(double time);
    // Takes the other lane's zoom index and centre time (the other brought up to date first).
    virtual void syncTo(Lane* other);
    // The time at viewport x.
    virtual double getXFromViewPort(double x);
    virtual double getViewWidth();
    virtual double getViewHeigh();
    virtual double getSamplingTime();
    virtual int getZoomIndex();
    virtual void setZoomIndex(int index, std::size_t x);
    // The zoom the view's steps count from (see QtWaveGraphicsView::setBaseZoom).
    double getBaseZoom();
    void setBaseZoom(double base, std::size_t x);
    // Brings scene x px to the viewport's centre.
    virtual void setCenterPx(std::size_t px);

    // A lane out of sight costs nothing when the viewer zooms, fits or resizes: it is only marked stale, and brought
    // to its leader's zoom and centre (the time lane's) when it matters: before it paints and when it comes into
    // sight. The getters above only get: they tell where the lane stands now, stale or not, and a caller that needs a
    // lane up to date, in sight or not, asks for it with catchUp first.
    // `refitValues`: its values are fitted to its view as well, as a fit of the viewer does.
    void markStale(bool refitValues);
    bool isStale() const { return stale_; }
    // Brings a stale lane to its leader now (its zoom, centre and waves, and its values fitted if the fit was
    // pending); nothing for a lane up to date or without a leader.
    void catchUp();

    // The lane whose zoom and centre this one follows (the viewer's time lane); none for the leader itself.
    Lane* leader = nullptr;

    QPointer<QWidget> widget;
    QPointer<QGraphicsScene> scene;
    QPointer<QtWaveGraphicsView> view;
    std::shared_ptr<AxisAdapter> xAxis;

protected:
    // Turns the view's four events into lane events; the derived lane calls it once its view is laid out.
    void linkGraphicsCallbacks();
    // Fits the values in sight to the view's height (a signal lane's value fit); nothing for a lane without values.
    virtual void fitValues() {}

private:
    void centreOnPixel(double pixel);

    bool stale_ = false;
    bool refitValues_ = false;
};

} // namespace wave_viewer
