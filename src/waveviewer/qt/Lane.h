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
    // Takes the other lane's zoom index and centre time.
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

    QPointer<QWidget> widget;
    QPointer<QGraphicsScene> scene;
    QPointer<QtWaveGraphicsView> view;
    std::shared_ptr<AxisAdapter> xAxis;

protected:
    // Turns the view's four events into lane events; the derived lane calls it once its view is laid out.
    void linkGraphicsCallbacks();

private:
    void centreOnPixel(double pixel);
};

} // namespace wave_viewer
