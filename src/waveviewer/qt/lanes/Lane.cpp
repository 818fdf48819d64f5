#include "waveviewer/qt/lanes/Lane.h"

#include <limits>

namespace wave_viewer {

Lane::Lane(std::shared_ptr<AxisAdapter>& sharedXAxis) : xAxis(sharedXAxis) {
    auto* root = new QWidget();
    auto* newScene = new QGraphicsScene(root);
    auto* newView = new QtWaveGraphicsView();
    newView->setTransformationAnchor(QGraphicsView::NoAnchor);
    newView->setRenderHint(QPainter::Antialiasing, true);
    newView->setRenderHint(QPainter::TextAntialiasing, false);
    newView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    newView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    widget = root;
    scene = newScene;
    view = newView;
    newView->setScene(newScene);
    // The viewport is a plain widget, drawn by the toolkit's raster painter into the window's buffer. An OpenGL
    // viewport would make the window compose every frame through OpenGL, copying and uploading the whole window for
    // any change however small; without a graphics processor that costs more than drawing the lanes themselves.
    newView->setRenderHint(QPainter::Antialiasing, true);
    newView->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // The view paints every pixel of its viewport (the derived lane gives it its background brush): a repaint of a
    // lane then paints the lane alone, not first every styled widget beneath it, each across the whole lane.
    newView->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    newView->setOptimizationFlag(QGraphicsView::DontSavePainterState, true);
    // The background is one colour, filled as quickly as a cached copy of it is drawn; a cache would be drawn afresh
    // on every zoom (a new transform) and then copied.
    newView->setCacheMode(QGraphicsView::CacheNone);
    // Moves are reported without a button held: the cursors follow the mouse.
    newView->setMouseTracking(true);
    newView->viewport()->setMouseTracking(true);
    // The viewer brings a lane up to date as it comes into sight; this is the last chance, should anything else
    // bring it there.
    newView->beforePaint = [this] { catchUp(); };
}

// The lane's widgets go with it, so that none of them calls back into a lane that has gone. The view goes first:
// from then on nothing it reports reaches the lane.
Lane::~Lane() {
    delete view.data();
    delete widget.data();
}

void Lane::linkGraphicsCallbacks() {
    view->Subject<WaveGraphicsZoomEvent>::addCallback([this](const WaveGraphicsZoomEvent& event) {
        Subject<LaneZoomEvent>::notify({event.step, xAxis->toValue(static_cast<double>(event.x))});
    });
    view->Subject<WaveGraphicsMoveEvent>::addCallback([this](const WaveGraphicsMoveEvent& event) {
        // The time under the pointer, on the leader's zoom and centre.
        catchUp();
        Subject<LaneMoveEvent>::notify({event.x, getXFromViewPort(event.x), this});
    });
    view->Subject<WaveGraphicsClickEvent>::addCallback(
        [this](const WaveGraphicsClickEvent&) { Subject<LaneClickEvent>::notify({this}); });
    view->Subject<WaveGraphicsLeaveEvent>::addCallback(
        [this](const WaveGraphicsLeaveEvent&) { Subject<LaneLeaveEvent>::notify({this}); });
}

double Lane::getY(double) {
    return 0.0;
}

double Lane::getZoom() {
    return view ? view->currentZoom : 1.0;
}

void Lane::centreOnPixel(double pixel) {
    if (!view) {
        return;
    }
    // The viewport's exact middle (a rectangle's center() is a whole pixel left of it on an even width).
    const double middle = 0.5 * static_cast<double>(view->viewport()->width());
    const double centre = view->viewportTransform().inverted().map(QPointF(middle, 0.0)).x();
    view->translate(centre - pixel, 0.0);
}

void Lane::setCenter(double time) {
    centreOnPixel(xAxis->toPixel(time));
}

void Lane::setCenterPx(std::size_t px) {
    centreOnPixel(static_cast<double>(px));
}

double Lane::getXFromViewPort(double x) {
    if (!view) {
        return 0.0;
    }
    return xAxis->toValue(view->mapToScene(QPoint(static_cast<int>(x), 0)).x());
}

double Lane::getViewWidth() {
    return view ? view->viewport()->width() : 0.0;
}

double Lane::getViewHeigh() {
    return view ? view->viewport()->height() : 0.0;
}

double Lane::getSamplingTime() {
    return std::numeric_limits<double>::max();
}

int Lane::getZoomIndex() {
    return view ? view->zoomIndex : 0;
}

void Lane::setZoomIndex(int index, std::size_t x) {
    if (view) {
        view->zoom(index - view->zoomIndex, x);
    }
}

double Lane::getBaseZoom() {
    return view ? view->baseZoom : 1.0;
}

void Lane::setBaseZoom(double base, std::size_t x) {
    if (view) {
        view->setBaseZoom(base, x);
    }
}

void Lane::syncTo(Lane* other) {
    if (other == nullptr || other == this) {
        return;
    }
    other->catchUp();
    const int index = other->getZoomIndex();
    const double time = other->getXFromViewPort(0.5 * other->getViewWidth());
    // The anchor only matters for the recorded centre: the re-centring follows.
    const double anchor = time > 0.0 && time < 1e18 ? time : 0.0;
    setBaseZoom(other->getBaseZoom(), static_cast<std::size_t>(anchor));
    setZoomIndex(index, static_cast<std::size_t>(anchor));
    setCenter(time);
}

void Lane::markStale(bool refitValues) {
    if (leader == nullptr || leader == this) {
        return;
    }
    stale_ = true;
    refitValues_ = refitValues_ || refitValues;
}

void Lane::catchUp() {
    if (!stale_) {
        return;
    }
    // First, so that nothing the catching up calls starts it over.
    stale_ = false;
    const bool refit = refitValues_;
    refitValues_ = false;
    syncTo(leader);
    if (refit) {
        fitValues();
    }
}

} // namespace wave_viewer
