/*
 * Builds one signal lane and keeps its waves, time grid and value grid in step with its view.
 * Waves are redone in stages around the shared aim_: aimWaves records the zoom, centre and width,
 * prepareWaves works from that record, and applyWaves puts the result on show. The middle stage
 * can also be handed out, as a closure from preparation or as a Frame that goes through planFrame,
 * make and showFrame. fitY scales the view to the first wave's values and then rebuilds the value
 * grid, which depends on the new scale. The panel's events end up as lane events, fits or the
 * colour window.
 */
#include "waveviewer/qt/lanes/WaveLane.h"

#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>

#include "core/Logger.h"
#include "waveviewer/Grid.h"
#include "waveviewer/SceneExtent.h"
#include "waveviewer/VisibleRange.h"
#include "waveviewer/levels/SampleSearch.h"
#include "waveviewer/qt/DevicePathItem.h"
#include "waveviewer/qt/ThemeLookup.h"
#include "waveviewer/qt/windows/WaveLaneConfigWindow.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

namespace wave_viewer {

namespace {

constexpr int GROUPS = 11;           // decades of grid spacing, 10 ns to 100 s
constexpr int LINES_EACH_SIDE = 50;  // lines -50 .. 49 about a group's origin
constexpr double SCENE_HEIGHT = 2e8; // the lanes' scene, in pixels
constexpr double SCENE_TOP = -1e6;

// Calls back when the watched widget changes size.
class ResizeWatch : public QObject {
public:
    ResizeWatch(QObject* parent, std::function<void()> onResize) : QObject(parent), onResize_(std::move(onResize)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            // The filter runs before the widget handles the event itself, but Qt has already set
            // the new geometry, so the callback reads the new size.
            onResize_();
        }
        // The base answers false, so the event still reaches the watched widget.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onResize_;
};

} // namespace

WaveLane::WaveLane(AssetManager* manager, std::shared_ptr<AxisAdapter>& sharedXAxis)
    : Lane(sharedXAxis), assetManager(manager), groovePen(theme::colour(manager, "wave_studio_groove")),
      yGrooveItem(new DevicePathItem()), control(manager) {
    innerWidget = new QWidget();
    outerLayout = new QtHBoxLayoutNM(widget);
    innerLayout = new QtHBoxLayoutNM(innerWidget);

    const QString background = theme::colourText(manager, "wave_studio_background");
    const QString laneBackground = theme::colourText(manager, "wave_studio_lane_background");
    const QString separator = theme::colourText(manager, "wave_studio_separator");
    innerWidget->setObjectName("WaveLanePlaceholderx");
    // The rule is tied to the object name so that the view, the panel and the value labels inside
    // do not inherit it.
    innerWidget->setStyleSheet("QWidget#WaveLanePlaceholderx{background: " + background + ";}");
    widget->setObjectName("WaveLanePlaceholder");
    widget->setStyleSheet("QWidget#WaveLanePlaceholder{background: " + background + "; border-bottom: 1px solid " +
                          separator + ";}");
    outerLayout->setContentsMargins(0, 0, 0, 1);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    outerLayout->addWidget(innerWidget);

    scene->setSceneRect(0, SCENE_TOP, laneSceneWidth(*xAxis), SCENE_HEIGHT);
    view->setStyleSheet("background: " + laneBackground + ";");
    view->setBackgroundBrush(QColor(laneBackground));

    const int mPx = manager->getmPx();
    height = heightUnits * mPx;
    // Kept apart from height: this is the sum of all drags, while height is the last value that
    // was applied.
    requestedHeight = height;
    widget->setFixedHeight(height);
    auto* panel = static_cast<QWidget*>(control.getShowable());
    panel->setFixedWidth(controlWidthUnits * mPx);
    innerLayout->addWidget(panel);
    innerLayout->addWidget(view);

    // With a cosmetic pen the grid lines keep their width in screen pixels, although fitY
    // stretches the view vertically and the zoom horizontally.
    groovePen.setCosmetic(true);
    yGrooveItem->setPen(groovePen);
    view->centerOn(view->mapToScene(view->viewport()->rect().center()).x(), 0.0);

    // The time grid. Its lines run through the whole height of the scene, so that they show whatever values the
    // lane's wave takes (a value v sits at scene y -scale * v).
    const double unit = xAxis->toPixel(1e-8);
    const QRectF sceneArea = scene->sceneRect();
    for (int d = 0; d < GROUPS; ++d) {
        auto* group = new QGraphicsItemGroup();
        auto* lines = new DevicePathItem();
        lines->setPen(groovePen);
        QPainterPath path;
        // For d = 4 the lines are 10^4 times 10 ns, so 100 us, apart, and the group reaches from
        // -5 ms to 4.9 ms about its origin.
        const double spacing = std::pow(10.0, d) * unit;
        for (int k = -LINES_EACH_SIDE; k < LINES_EACH_SIDE; ++k) {
            path.moveTo(k * spacing, sceneArea.bottom());
            path.lineTo(k * spacing, sceneArea.top());
        }
        lines->setPath(path);
        group->addToGroup(lines);
        scene->addItem(group);
        group->hide();
        grooves.push_back({this, group, nullptr});
    }
    // The pointer is taken once all groups are in the vector, as adding more could move them.
    currentGroove = &grooves.front();
    currentGroove->group->show();

    // The scene takes over the value grid's item here; from then on createYGrooves only replaces
    // its path.
    scene->addItem(yGrooveItem);
    yGrooveItem->show();

    linkGraphicsCallbacks();

    control.Subject<WaveLaneControlResizeEvent>::addCallback([this](const WaveLaneControlResizeEvent& event) {
        ostrel::log << ostrel::DEBUG << "QtWaveViewer resize notified " << event.dy << std::endl;
        // Drags below the minimum are summed too, so the edge stays with the pointer. With a
        // minimum of 50 and a height of 60, steps of -30 and +10 give 30 and 40 and change
        // nothing; a further +20 gives 60, which is applied.
        requestedHeight += event.dy;
        if (requestedHeight > minHeightUnits * assetManager->getmPx()) {
            height = requestedHeight;
            widget->setFixedHeight(height);
            // The fit looks at the times in sight, so a stale lane has to take its leader's zoom
            // and centre first.
            catchUp();
            fitY();
        }
    });
    control.Subject<WaveLaneControlFitYEvent>::addCallback([this](const WaveLaneControlFitYEvent&) {
        catchUp();
        fitY();
    });
    control.Subject<WaveLaneControlPressEvent>::addCallback(
        [this](const WaveLaneControlPressEvent&) { Subject<WaveLanePressEvent>::notify({this}); });
    control.Subject<WaveLaneControlRightPressEvent>::addCallback([this](const WaveLaneControlRightPressEvent&) {
        ostrel::log << ostrel::DEBUG << "WaveLane right notified " << std::endl;
        Subject<WaveLaneRightPressEvent>::notify({this});
    });
    control.Subject<WaveLaneControlConfigEvent>::addCallback(
        [this](const WaveLaneControlConfigEvent&) { openConfigurationWindow(); });
    control.Subject<WaveLaneControlReleaseEvent>::addCallback(
        [this](const WaveLaneControlReleaseEvent&) { Subject<WaveLaneReleaseEvent>::notify({this}); });
    control.Subject<WaveLaneControlDragEvent>::addCallback(
        [this](const WaveLaneControlDragEvent&) { Subject<WaveLaneDragEvent>::notify({this}); });

    // The waves' paths cover a few view widths: a wider view needs them made again, now if the lane is in sight,
    // else once it comes into sight.
    resizeWatch = new ResizeWatch(view->viewport(), [this] {
        // Without an inSight callback the lane counts as in sight.
        if (!inSight || inSight()) {
            catchUp();
            // A set onResized replaces the refresh altogether, so whoever sets it also takes on
            // bringing the waves up to date for the new width.
            if (onResized) {
                onResized(*this);
            } else {
                refreshWaves();
            }
        } else {
            // The values are not refitted for this, only the zoom, centre and waves. For a lane
            // without a leader the call does nothing.
            markStale(false);
        }
    });
    view->viewport()->installEventFilter(resizeWatch);

    // Placed in no layout, so that it can lie over the lane's content without moving it.
    placeholder = new QWidget(widget);
    QPalette grey = placeholder->palette();
    grey.setColor(QPalette::All, QPalette::Window, Qt::gray);
    placeholder->setPalette(grey);
    // A plain child widget does not paint its palette's background unless told to, and the grey
    // would not show.
    placeholder->setAutoFillBackground(true);
    placeholder->hide();
}

WaveLane::~WaveLane() {
    ostrel::log << ostrel::DEBUG << "Destroying WaveLane" << std::endl;
    // No resize reaches the lane's waves once they are going.
    delete resizeWatch.data();
    // An open configuration window must not report to a lane that has gone.
    if (configWindow) {
        configWindow->resultCallback = nullptr;
        configWindow->close();
    }
}

void* WaveLane::getShowable() {
    return widget.data();
}

void WaveLane::showEmptyPlaceholder() {
    if (!placeholder || !widget) {
        return;
    }
    placeholder->setGeometry(widget->geometry());
    placeholder->show();
    // The widget's geometry is in its parent's coordinates, while the placeholder is the widget's
    // child: only the size is wanted, and the corner goes back to 0, 0.
    placeholder->move(0, 0);
    placeholder->raise();
}

void WaveLane::hideEmptyPlaceholder() {
    if (placeholder) {
        placeholder->hide();
    }
}

// The first wave answers for the lane. Without waves the result is the largest double, from Lane.
double WaveLane::getSamplingTime() {
    return waves.empty() ? Lane::getSamplingTime() : waves.front()->wave->samplingTime;
}

double WaveLane::getY(double time) {
    return waves.empty() ? 0.0 : valueAt(*waves.front()->wave, time);
}

// Runs on every mouse move: its lines stay below the default threshold.
std::pair<double, double> WaveLane::getClosestPoint(double time) {
    const auto started = std::chrono::system_clock::now();
    if (waves.empty()) {
        return {time, 0.0};
    }
    const Wave& wave = *waves.front()->wave;
    // The shorter of the two counts is the limit, so that one index is valid in both arrays.
    const std::size_t n = std::min(wave.times.size(), wave.values.size());
    ostrel::log << ostrel::DEBUG << "Data size:" << n << std::endl;
    std::pair<double, double> point{time, 0.0};
    if (n > 0) {
        // The search covers all times, which may outnumber the values: with 10 times and 8 values,
        // a hit at index 9 becomes 7. Without samples the point stays at the given time with value
        // 0.
        const std::size_t i = std::min(ostrel_algo::findClosestX(wave.times, time), n - 1);
        point = {wave.times[i], wave.values[i]};
        ostrel::log << ostrel::DEBUG << "Index: " << i << std::endl;
        ostrel::log << ostrel::DEBUG << "X: " << point.first << std::endl;
        ostrel::log << ostrel::DEBUG << "Y: " << point.second << std::endl;
    }
    const auto took =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now() - started).count();
    ostrel::log << ostrel::DEBUG << "getClosestPoint took " << took / 1000 << " microseconds" << std::endl;
    return point;
}

double WaveLane::centreTime() {
    return getXFromViewPort(0.5 * getViewWidth());
}

void WaveLane::syncTo(Lane* other) {
    Lane::syncTo(other);
    if (!view) {
        return;
    }
    // The level of detail for where the view now is: the centre recorded at the zoom predates the re-centring.
    refreshWaves();
    updateGrooves();
}

void WaveLane::refreshWaves() {
    if (!view) {
        return;
    }
    // A set makeFrame takes over the whole refresh, including recording the aim, since none of the
    // steps below run then.
    if (makeFrame) {
        makeFrame(*this);
        return;
    }
    // The order matters: preparing reads the aim recorded here, and applying follows the
    // preparation.
    aimWaves();
    prepareWaves();
    applyWaves();
}

// Uses the aim last recorded, not the view, so aimWaves has to run first or the reads are those
// for an earlier zoom and centre.
void WaveLane::addReads(ColumnReads& reads) const {
    for (const auto& wave : waves) {
        wave->addReads(aim_.zoom, aim_.centre, reads);
    }
}

void WaveLane::aimWaves() {
    if (view) {
        // Zoom, centre and width are taken together, so that the later stages agree with each
        // other even if the view moves in between. If the view is gone, the last aim stays.
        aim_ = Aim{view->currentZoom, centreTime(), getViewWidth()};
    }
}

void WaveLane::prepareWaves() {
    for (const auto& wave : waves) {
        wave->prepare(aim_.zoom, aim_.centre, aim_.width);
    }
}

std::function<void()> WaveLane::preparation() const {
    // The list and the aim are captured as copies: the closure does not read the lane when it
    // runs, and a later aim or a change to the lane's list does not alter its work. applyWaves is
    // still needed afterwards.
    return [waves = waves, aim = aim_] {
        for (const auto& wave : waves) {
            wave->prepare(aim.zoom, aim.centre, aim.width);
        }
    };
}

// Pairs each wave with its own plan for the recorded aim. The frame then carries all that make
// needs, and the lane's list and aim may change meanwhile.
std::shared_ptr<WaveLane::Frame> WaveLane::planFrame() const {
    auto frame = std::make_shared<Frame>();
    for (const auto& wave : waves) {
        frame->waves_.emplace_back(wave, wave->plan(aim_.zoom, aim_.centre, aim_.width));
    }
    return frame;
}

// Fills in the plans in place and touches neither the lane nor its view. It belongs between
// planFrame and showFrame.
void WaveLane::Frame::make() {
    for (auto& [wave, planned] : waves_) {
        wave->make(planned);
    }
}

void WaveLane::showFrame(Frame& frame) {
    for (auto& [wave, planned] : frame.waves_) {
        // The plan is moved into the wave and is spent afterwards, which is why the frame is
        // emptied below; showing the same frame again does nothing.
        wave->show(std::move(planned));
    }
    frame.waves_.clear();
}

// The last stage, after prepareWaves or after the closure from preparation has run.
void WaveLane::applyWaves() {
    for (const auto& wave : waves) {
        wave->apply();
    }
}

void WaveLane::updateGrooves() {
    if (!view || grooves.empty()) {
        return;
    }
    // The time covered by 100 mPx at zoom one, from which the decade is chosen together with the
    // current zoom.
    const double spanAtZoomOne = xAxis->toValue(100.0 * assetManager->getmPx());
    const int d = timeGridDecade(spanAtZoomOne, view->currentZoom);
    double origin = 0.0;
    // A group has just 50 lines before its origin and 49 after it, so once the view has left the
    // scene's start the group moves to a round time found from the centre.
    if (view->mapFromScene(QPointF(0.0, 0.0)).x() != 0) {
        origin = timeGridOrigin(centreTime(), d);
    }
    currentGroove->group->hide();
    // The decade is used as an index unchecked, so timeGridDecade has to answer within 0 to 10.
    currentGroove = &grooves[static_cast<std::size_t>(d)];
    currentGroove->group->setPos(xAxis->toPixel(origin), 0.0);
    currentGroove->group->show();
}

// Fits in a fixed order: find the value range of the first wave, set the vertical scale, bring the
// middle of the range to the centre, then rebuild the value grid. A lane without waves is left as
// it is.
void WaveLane::fitY() {
    if (!view || waves.empty()) {
        return;
    }
    const ZoomableWave& first = *waves.front();
    const double t0 = getXFromViewPort(0.0);
    const double t1 = getXFromViewPort(getViewWidth());
    double min = 0.0;
    double max = 1.0;
    const WaveTimes& times = first.wave->times;
    // A fit to the data ends within a fraction of a pixel of either end, on either side of it.
    const double pixel = getViewWidth() > 0.0 ? (t1 - t0) / getViewWidth() : 0.0;
    // The stored range is used only if it is a real one, with its minimum below its maximum; a
    // constant wave goes through visibleRange instead.
    if (!times.empty() && times.size() == first.wave->values.size() && t0 <= times.front() + pixel &&
        t1 >= times.back() - pixel && first.yAxis->dataMin < first.yAxis->dataMax) {
        // The whole wave in sight: its range was found when it was made (off the GUI thread), not scanned again.
        min = first.yAxis->dataMin;
        max = first.yAxis->dataMax;
    } else {
        // From the tables of its extremes, not a scan of every sample in sight (a record apart in a mapped log).
        std::tie(min, max) = visibleRange(*first.wave, first.extremes, t0, t1);
    }
    if (!std::isfinite(min) || !std::isfinite(max)) {
        // An infinite sample has no place on the axis; fit as for a window without samples.
        min = 0.0;
        max = 1.0;
    }
    const double mid = min + 0.5 * (max - min);
    // A constant wave has no span to divide by, so 1 is taken: at a steady 3.3 the middle is 3.3
    // and one unit is fitted around it.
    const double span = max - min != 0.0 ? max - min : 1.0;
    // The factor 0.8 leaves a tenth of the height free above and below. For values from -1 to 3,
    // an axis of 50 pixels a unit and a view 200 high, s is 200 / 200 * 0.8 = 0.8, and the wave
    // takes up 160 pixels.
    const double s = getViewHeigh() / std::abs(first.yAxis->scale * span) * 0.8;
    // A view without height gives 0 here and keeps the scale it had.
    if (std::isfinite(s) && s > 0.0) {
        // The view's scale multiplies what is already there, so the previous fit is divided out
        // first; otherwise each fit would add to the last. yScale must therefore hold exactly the
        // factor applied.
        view->scale(1.0, 1.0 / view->yScale);
        view->scale(1.0, s);
        view->yScale = s;
    }
    // Read after the scaling, which changes the scene position at the centre. With the centre at
    // 30 and the middle value at -50, the shift is 80 and brings -50 to where 30 was.
    const double centre = view->mapToScene(view->viewport()->rect().center()).y();
    view->translate(0.0, centre - first.yAxis->toPixel(mid));
    // Comes last, because both the step and the places of the labels are read from the view's new
    // transform.
    createYGrooves(getYGrooveDelta(), first.unit);
}

double WaveLane::getYGrooveDelta() {
    if (!view || waves.empty()) {
        return 1.0;
    }
    // Measures the scene between the viewport's top and bottom edges, so the step follows the
    // latest fit and height. Without a view or waves the step is 1.
    const QRect area = view->viewport()->rect();
    const double top = view->mapToScene(area.topLeft()).y();
    const double bottom = view->mapToScene(area.bottomLeft()).y();
    const double span = -(bottom - top) / waves.front()->yAxis->scale;
    return valueGridStep(span, getViewHeigh(), assetManager->getmPx());
}

void WaveLane::createYGrooves(double delta, const std::string& unit) {
    if (!view || waves.empty()) {
        return;
    }
    const AxisAdapter& yAxis = *waves.front()->yAxis;
    const QRect area = view->viewport()->rect();
    const double vTop = yAxis.toValue(view->mapToScene(area.topLeft()).y());
    const double vBottom = yAxis.toValue(view->mapToScene(area.bottomLeft()).y());
    // The labels of the previous grid go, not only out of sight.
    for (const QPointer<QWidget>& label : yLabels) {
        delete label.data();
    }
    // Deleting the widgets leaves null entries behind, so the list is emptied before the new
    // labels go in.
    yLabels.clear();
    QPainterPath path;
    for (const double v : valueGridLines(vBottom, vTop, delta)) {
        const double y = yAxis.toPixel(v);
        path.moveTo(0.0, y);
        // The line runs to the scene's right end, so moving along the time axis needs no new grid.
        path.lineTo(scene->sceneRect().right(), y);
        // The label is a widget and not a scene item: its place in viewport pixels holds only
        // until the view's vertical scale or position changes.
        const int labelY = view->mapFromScene(QPointF(0.0, y)).y();
        QWidget* label = createYLabel(labelY, QString::fromStdString(valueLabelText(v, delta, unit)));
        // A child added to a parent already on screen stays hidden until it is shown.
        label->show();
        yLabels.emplace_back(label);
    }
    yGrooveItem->setPath(path);
}

QWidget* WaveLane::createYLabel(int y, const QString& text) {
    const int mPx = assetManager->getmPx();
    auto* frame = new QFrame();
    // The text belongs to the frame, so deleting the frame, the one pointer kept in yLabels,
    // removes both.
    auto* label = new QtPlainLabel(text, frame);
    label->setFont(theme::font(assetManager, "wave_y_label"));
    label->setFixedHeight(3 * mPx);
    label->setStyleSheet("color: " + theme::colourText(assetManager, "wave_studio_text") + ";");
    label->move(0, 0);
    // Measured after the font is set, as the width depends on it; the frame is then one mPx wider
    // than the text.
    const int textWidth = QFontMetrics(label->font()).boundingRect(text).width();
    frame->setFixedSize(textWidth + mPx, 3 * mPx);
    frame->setStyleSheet(
        "border-radius: 5px;background: " + theme::colourText(assetManager, "wave_studio_hint_background") + ";");
    frame->setParent(innerWidget);
    // The panel's width as x puts the label at the view's left edge, and half its height is taken
    // off to centre it on the line: for y = 100 and a height of 30, the top is at 85.
    frame->move(static_cast<QWidget*>(control.getShowable())->width(), y - label->height() / 2);
    innerWidget->raise();
    frame->raise();
    return frame;
}

std::function<void(WaveLaneConfigWindowResult)> WaveLane::controlConfigCallback() {
    // Captures the lane itself, which is why the destructor clears the window's callback. The
    // waves are checked when the result arrives, since they may have gone while the window was
    // open.
    return [this](const WaveLaneConfigWindowResult& result) {
        if (!waves.empty()) {
            waves.front()->setColor(result.colorName);
        }
        ostrel::log << ostrel::DEBUG << "Configuration done, color is " << result.colorName << std::endl;
    };
}

void WaveLane::openConfigurationWindow() {
    if (waves.empty()) {
        return;
    }
    // One colour window per lane: a second one would report to the lane after the lane closed the first.
    if (configWindow) {
        configWindow->resultCallback = nullptr;
        configWindow->close();
    }
    // The window starts from the first wave's present colour, the same wave that the result is
    // applied to.
    WaveLaneConfigWindowResult current{waves.front()->colorName};
    auto* window = new WaveLaneConfigWindow(assetManager, waves.front()->name, current);
    window->setWindowIcon(QIcon(":resources/images/app.ico"));
    window->show();
    window->resultCallback = controlConfigCallback();
    // Remembered so that the next opening, or the lane's destructor, can detach and close this
    // window.
    configWindow = window;
}

} // namespace wave_viewer
