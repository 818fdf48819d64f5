#include "waveviewer/qt/QtWaveViewer.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QMetaObject>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "core/Logger.h"
#include "core/system/UsableProcessors.h"
#include "ui/ContextMenuRequest.h"
#include "waveviewer/qt/ThemeLookup.h"
#include "waveviewer/qt/lanes/LanePaintBatch.h"

using namespace wave_viewer;

namespace {

constexpr double LOG_ZOOM_STEP = 0.26236426446749106; // ln 1.3

long long microsecondsSince(std::chrono::system_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now() - start).count() /
           1000;
}

// Runs the fit once the watched view has a width: a viewer fitted before it is laid out would fit to nothing.
class FitOnResize : public QObject {
public:
    FitOnResize(QObject* parent, std::function<void()> onSized) : QObject(parent), onSized_(std::move(onSized)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && widget->width() > 0 && onSized_) {
                onSized_();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onSized_;
};

// Calls back when a watched widget shows, moves or changes size: a lane may have come into sight.
class SightWatch : public QObject {
public:
    SightWatch(QObject* parent, std::function<void()> onChange) : QObject(parent), onChange_(std::move(onChange)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            onChange_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onChange_;
};

} // namespace

QtWaveViewer::QtWaveViewer(AssetManager* manager, std::shared_ptr<AxisAdapter>& sharedXAxis,
                           UIGraphicsAccesoryBuilder* builder, bool deferRulerLabels)
    : assetManager(manager), xAxis(sharedXAxis), uiBuilder(builder), rootWidget(new QtBackgroundWidget()),
      lanesContainer(new QWidget()), contentWidget(new QWidget(rootWidget)), trailingWidget(new QWidget()),
      rootLayout(new QVBoxLayout(rootWidget)), lanesLayout(new QVBoxLayout(lanesContainer)),
      contentLayout(new QVBoxLayout(contentWidget)), trailingLayout(new QVBoxLayout(trailingWidget)),
      scrollArea(new QScrollArea()), timeLane(manager, xAxis, deferRulerLabels),
      cursorController(manager, xAxis.get(), &timeLane),
      dragController(lanesLayout.data(), theme::colourText(manager, "highlight_background")),
      stepFrames_(std::min(3u, usableProcessors() - 1)) {
    for (QVBoxLayout* layout : {rootLayout.data(), lanesLayout.data(), contentLayout.data(), trailingLayout.data()}) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    cursorController.unreadable = [this] { return unreadable && unreadable(); };
    cursorController.createInitialCursors();
    cursorController.measurementsOn = true;
    cursorController.toggleMeasurements();
    createGraphics();

    timeLane.Subject<LaneZoomEvent>::addCallback([this](const LaneZoomEvent& event) {
        ostrel::log << ostrel::DEBUG << "QtWaveViewer (TimeLane) lambda notified of zoom " << std::endl;
        zoomEvent(event);
    });
    timeLane.Subject<LaneMoveEvent>::addCallback([this](const LaneMoveEvent& event) {
        ostrel::log << ostrel::DEBUG << "QtWaveViewer (TimeLane) lambda notified of motion " << std::endl;
        cursorController.moveEvent(event);
    });
    timeLane.Subject<LaneClickEvent>::addCallback([this](const LaneClickEvent&) {
        ostrel::log << ostrel::DEBUG << "QtWaveViewer (TimeLane) lambda notified of click " << std::endl;
        ostrel::log << ostrel::DEBUG << "QtWaveViewer notified of click " << std::endl;
        cursorController.laneClick();
    });
    timeLane.Subject<MeasurementButtonPressEvent>::addCallback(
        [this](const MeasurementButtonPressEvent&) { cursorController.toggleMeasurements(); });
    timeLane.Subject<LaneLeaveEvent>::addCallback([this](const LaneLeaveEvent&) {
        ostrel::log << ostrel::DEBUG << "QtWaveViewer (TimeLane) lambda notified of leave " << std::endl;
        cursorController.hideCursor(CursorController::Explore);
    });
    rootWidget->contextMenuCallback = [this] { contextMenu(); };
}

// The windows opened from the viewer go with it, so that none of them reports to a lane that has gone; the lane
// closes its own colour window.
QtWaveViewer::~QtWaveViewer() {
    closing = true;
    if (viewConfigWindow) {
        viewConfigWindow->resultCallback = nullptr;
        viewConfigWindow->close();
    }
    delete rootWidget.data();
}

void QtWaveViewer::createGraphics() {
    const QString background = theme::colourText(assetManager, "wave_studio_background");
    rootWidget->setStyleSheet("background: " + background + ";");
    scrollArea->setWidgetResizable(true);
    scrollArea->setStyleSheet("border: 0px ; background: " + background + ";");
    scrollArea->horizontalScrollBar()->setStyleSheet("QScrollBar {height:0px;}");
    scrollArea->verticalScrollBar()->setStyleSheet("QScrollBar {width:0px;}");
    scrollArea->setWidget(contentWidget);
    trailingLayout->addStretch(0);
    rootLayout->addWidget(static_cast<QWidget*>(timeLane.getShowable()));
    rootLayout->addWidget(scrollArea);
    contentLayout->addWidget(lanesContainer);
    lanesLayout->addWidget(trailingWidget);
    // Lanes come into sight as the column scrolls, as the view grows and as lanes move (see inSight).
    QObject::connect(scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, rootWidget,
                     [this] { catchUpLanesInSight(); });
    auto* watch = new SightWatch(rootWidget, [this] { catchUpLanesInSight(); });
    scrollArea->viewport()->installEventFilter(watch);
    sightWatch = watch;
}

void* QtWaveViewer::getShowable() {
    return rootWidget.data();
}

WaveLane& QtWaveViewer::addWave(const std::shared_ptr<ZoomableWave>& wave, const std::string& colour) {
    auto lane = std::make_unique<WaveLane>(assetManager, xAxis);
    WaveLane& added = *lane;
    lane->control.nameLabel->setText(QString::fromStdString(wave->name));
    lane->waves.push_back(wave);
    lane->scene->addItem(wave->leftItem);
    lane->scene->addItem(wave->centralItem);
    lane->scene->addItem(wave->rightItem);
    wave->setColor(colour);
    addWaveLane(std::move(lane));
    return added;
}

void QtWaveViewer::holdBack(WaveLane& lane) {
    if (lane.widget) {
        lane.widget->hide();
    }
}

void QtWaveViewer::reveal(WaveLane& lane) {
    if (lane.hidden || !lane.widget || !lanesLayout) {
        return;
    }
    // Shown and laid out before anything is brought up to date: until the layout is done, the lanes' places and
    // widths are those they had before.
    holdCatchUp = true;
    lane.widget->show();
    // Its place and width now, for whether it is in sight and the zoom and centre it takes.
    lanesLayout->activate();
    holdCatchUp = false;
    // On the time lane's zoom and centre, its values fitted: now if it is in sight, else as it comes into sight.
    lane.markStale(true);
    catchUpLanesInSight();
}

bool QtWaveViewer::inSight(const WaveLane& lane) const {
    // What of it the window shows, clipped by the scrolled column and every other parent; nothing while it, or the
    // viewer, is hidden.
    return lane.widget && !lane.widget->isHidden() && !lane.widget->visibleRegion().isEmpty();
}

void QtWaveViewer::catchUpLanesInSight() {
    if (closing || holdCatchUp) {
        return;
    }
    for (const auto& lane : waveLanes) {
        if (lane->isStale() && inSight(*lane)) {
            lane->catchUp();
        }
    }
}

template <typename F> void QtWaveViewer::forLanesInSight(bool refitValues, F&& f) {
    for (const auto& lane : waveLanes) {
        if (inSight(*lane)) {
            // A lane in sight is never stale for long; if it is, it takes the time lane's view first.
            lane->catchUp();
            f(*lane);
        } else {
            lane->markStale(refitValues);
        }
    }
}

void QtWaveViewer::addWaveLane(std::unique_ptr<WaveLane> lane) {
    if (!lane) {
        return;
    }
    WaveLane* added = lane.get();
    if (lanesLayout) {
        lanesLayout->insertWidget(lanesLayout->count() - 1, static_cast<QWidget*>(added->getShowable()));
    }
    added->leader = &timeLane;
    // While lanes are laid out for a reveal, a lane is not refreshed for the size it has on the way.
    added->inSight = [this, added] { return !holdCatchUp && inSight(*added); };
    if (sightWatch && added->widget) {
        added->widget->installEventFilter(sightWatch);
    }
    added->Subject<WaveLanePressEvent>::addCallback([this](const WaveLanePressEvent& event) {
        ostrel::log << ostrel::DEBUG << "QtWaveViewer (WaveLane) press" << std::endl;
        dragController.press(event.lane);
    });
    added->Subject<WaveLaneRightPressEvent>::addCallback([this](const WaveLaneRightPressEvent& event) {
        ostrel::log << ostrel::DEBUG << "QtWaveViewer (WaveLane) right press" << std::endl;
        laneControlRightPress(event);
    });
    added->Subject<WaveLaneReleaseEvent>::addCallback([this](const WaveLaneReleaseEvent& event) {
        ostrel::log << ostrel::DEBUG << "QtWaveViewer (WaveLane) release" << std::endl;
        dragController.release(event.lane);
    });
    added->Subject<WaveLaneDragEvent>::addCallback([this](const WaveLaneDragEvent& event) {
        ostrel::log << ostrel::DEBUG << "QtWaveViewer (WaveLane) drag" << std::endl;
        dragController.drag(event.lane, QCursor::pos());
    });
    added->Subject<LaneZoomEvent>::addCallback([this](const LaneZoomEvent& event) {
        ostrel::log << ostrel::DEBUG << "QtWaveViewer (WaveLane) lambda notified of zoom " << std::endl;
        zoomEvent(event);
    });
    added->Subject<LaneMoveEvent>::addCallback([this](const LaneMoveEvent& event) {
        ostrel::log << ostrel::DEBUG << "QtWaveViewer (WaveLane) lambda notified of motion " << std::endl;
        cursorController.moveEvent(event);
    });
    added->Subject<LaneClickEvent>::addCallback([this](const LaneClickEvent&) {
        ostrel::log << ostrel::DEBUG << "QtWaveViewer (WaveLane) lambda notified of click " << std::endl;
        ostrel::log << ostrel::DEBUG << "QtWaveViewer notified of click " << std::endl;
        cursorController.laneClick();
    });
    added->Subject<LaneLeaveEvent>::addCallback([this](const LaneLeaveEvent&) {
        ostrel::log << ostrel::DEBUG << "QtWaveViewer (WaveLane) lambda notified of leave " << std::endl;
        cursorController.hideCursor(CursorController::Explore);
    });
    // The lanes a new size changes are made together, once all have their sizes, and before any of them paints.
    added->onResized = [this](WaveLane& resized) {
        if (std::find(resized_.begin(), resized_.end(), &resized) == resized_.end()) {
            resized_.push_back(&resized);
        }
        if (!resizeQueued_) {
            resizeQueued_ = true;
            assetManager->executeAfter(0, lifetime, [this] { refreshResized(); });
        }
    };
    if (pages_) {
        takeOverFrames(*added);
    }
    if (added->view) {
        added->view->unreadable = [this] { return unreadable && unreadable(); };
        added->view->beforePaint = [this, added] {
            refreshResized();
            added->catchUp();
        };
    }
    cursorController.createLaneCursors(added);
    waveLanes.push_back(std::move(lane));
}

double QtWaveViewer::minZoom() {
    const double width = timeLane.getViewWidth();
    return width / xAxis->toPixel(xAxis->dataMax - xAxis->dataMin) / 1.1;
}

double QtWaveViewer::maxZoom() {
    double samplingTime = std::numeric_limits<double>::max();
    // A signal of fewer than two samples has no sampling time (0): it sets no limit, rather than an endless one.
    for (const auto& lane : waveLanes) {
        const double ts = lane->getSamplingTime();
        if (std::isfinite(ts) && ts > 0.0) {
            samplingTime = std::min(samplingTime, ts);
        }
    }
    return timeLane.getViewWidth() / (xAxis->toPixel(samplingTime) * 10.0);
}

void QtWaveViewer::refreshWaves(WaveLane& lane) {
    lane.refreshWaves();
}

void QtWaveViewer::readPagesFrom(std::shared_ptr<const LeasedMapping> mapping) {
    pages_ = std::make_unique<FramePages>(
        std::move(mapping),
        [this](std::function<void()> later) { assetManager->executeAfter(0, lifetime, std::move(later)); },
        [](std::function<void()> shown) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(shown), Qt::QueuedConnection);
        });
    for (const auto& lane : waveLanes) {
        takeOverFrames(*lane);
    }
}

void QtWaveViewer::takeOverFrames(WaveLane& lane) {
    lane.makeFrame = [this](WaveLane& framed) { refreshLanes({&framed}); };
}

void QtWaveViewer::waitForPages(WaveLane& lane) {
    if (std::find(waiting_.begin(), waiting_.end(), &lane) == waiting_.end()) {
        waiting_.push_back(&lane);
    }
}

void QtWaveViewer::refreshLanes(const std::vector<WaveLane*>& lanes) {
    std::vector<WaveLane*> now;
    for (WaveLane* lane : lanes) {
        // Its waves are being made off the window's thread: made again, for the view as it then stands, afterwards.
        if (std::find(offThread_.begin(), offThread_.end(), lane) != offThread_.end()) {
            waitForPages(*lane);
            continue;
        }
        lane->aimWaves();
        now.push_back(lane);
    }
    if (pages_ && !now.empty()) {
        // One question for all of them: the lanes of a log read in place read the same pages.
        ColumnReads reads;
        for (WaveLane* lane : now) {
            lane->addReads(reads);
        }
        if (!pages_->atHand(reads)) {
            for (WaveLane* lane : now) {
                waitForPages(*lane);
            }
            makeFramesOffThread();
            return;
        }
    }
    std::vector<std::shared_ptr<WaveLane::Frame>> frames;
    std::vector<std::function<void()>> jobs;
    for (WaveLane* lane : now) {
        frames.push_back(lane->planFrame());
        jobs.push_back([frame = frames.back()] { frame->make(); });
    }
    const std::vector<bool> made = stepFrames_.run(std::move(jobs));
    for (std::size_t k = 0; k < now.size(); ++k) {
        // A worker stands still in it: made again here, for the step to show; the worker's is dropped. One that fails
        // leaves the lane with its last drawing, as on a worker.
        if (!made[k]) {
            frames[k] = now[k]->planFrame();
            try {
                frames[k]->make();
            } catch (...) {
            }
        }
        now[k]->showFrame(*frames[k]);
    }
}

std::vector<WaveLane*> QtWaveViewer::stillInSight(std::vector<WaveLane*>& asked) {
    std::vector<WaveLane*> lanes;
    for (const auto& lane : waveLanes) {
        if (std::find(asked.begin(), asked.end(), lane.get()) == asked.end()) {
            continue;
        }
        if (!inSight(*lane)) {
            lane->markStale(false);
            continue;
        }
        lanes.push_back(lane.get());
    }
    asked.clear();
    return lanes;
}

void QtWaveViewer::makeFramesOffThread() {
    if (!pages_ || pages_->running() || waiting_.empty() || closing) {
        return;
    }
    offThread_ = stillInSight(waiting_);
    if (offThread_.empty()) {
        return;
    }
    // Each lane's waves for its view as it now stands, owning what they read: the viewer may go before they are made.
    std::vector<std::function<void()>> lanes;
    for (WaveLane* lane : offThread_) {
        lane->aimWaves();
        lanes.push_back(lane->preparation());
    }
    pages_->run(std::move(lanes), [this] { showFramesMadeOffThread(); });
    if (readingPagesChanged) {
        readingPagesChanged();
    }
}

void QtWaveViewer::showFramesMadeOffThread() {
    const std::vector<WaveLane*> made = std::exchange(offThread_, {});
    if (closing) {
        return;
    }
    {
        LanePaintBatch batch;
        for (WaveLane* lane : made) {
            batch.hold(*lane);
            lane->applyWaves();
        }
        // Those asked for meanwhile, for their views as they now stand.
        std::vector<WaveLane*> again;
        for (WaveLane* lane : std::exchange(waiting_, {})) {
            if (inSight(*lane)) {
                batch.hold(*lane);
                again.push_back(lane);
            } else {
                lane->markStale(false);
            }
        }
        refreshLanes(again);
    }
    if (readingPagesChanged && !readingPages()) {
        readingPagesChanged();
    }
}

void QtWaveViewer::refreshResized() {
    resizeQueued_ = false;
    if (resized_.empty() || closing) {
        resized_.clear();
        return;
    }
    const std::vector<WaveLane*> lanes = stillInSight(resized_);
    for (WaveLane* lane : lanes) {
        lane->catchUp();
    }
    refreshLanes(lanes);
}

void QtWaveViewer::zoomEvent(const LaneZoomEvent& event) {
    ostrel::log << ostrel::DEBUG << "QtWaveViewer notified of zoom " << std::endl;
    followSize = false;
    const double low = minZoom();
    const double high = maxZoom();
    const double current = timeLane.getZoom();
    if (event.step < 0) {
        if (!(current > low)) {
            fitAll(false);
            return;
        }
    } else if (event.step == 0 || !(high > current)) {
        return;
    }
    const double anchorPx = xAxis->toPixel(event.time);
    const auto anchor = anchorPx > 0.0 ? static_cast<std::size_t>(anchorPx) : std::size_t{0};
    // Every lane the step changes paints once, when the step is done.
    LanePaintBatch batch;
    batch.hold(timeLane);
    if (timeLane.view) {
        timeLane.view->zoom(event.step, anchor);
    }
    timeLane.updateGrooves();
    std::vector<WaveLane*> zoomed;
    for (const auto& lane : waveLanes) {
        // Out of sight: brought to the new zoom as it comes into sight.
        if (!inSight(*lane)) {
            lane->markStale(false);
            continue;
        }
        batch.hold(*lane);
        // Stale in sight (it should not be): taken to the time lane's new zoom whole, not one more step.
        if (lane->isStale()) {
            lane->catchUp();
            continue;
        }
        if (lane->view) {
            lane->view->zoom(event.step, anchor);
        }
        zoomed.push_back(lane.get());
    }
    const auto started = std::chrono::system_clock::now();
    refreshLanes(zoomed);
    const long long refreshTook = microsecondsSince(started);
    for (WaveLane* lane : zoomed) {
        lane->updateGrooves();
    }
    // Per wheel step: kept below the default threshold.
    ostrel::log << ostrel::DEBUG << "refreshing " << zoomed.size() << " lanes took " << refreshTook << " microseconds"
                << std::endl;
}

void QtWaveViewer::fitLane(Lane& lane) {
    const double p1 = xAxis->toPixel(xAxis->dataMin);
    const double p2 = xAxis->toPixel(1.1 * xAxis->dataMax);
    const double width = lane.getViewWidth();
    // A view without a width cannot be fitted (fitWhenSized waits for it).
    if (!(p1 < p2) || !(width > 0.0) || !lane.view) {
        return;
    }
    // Whole steps from scale 1, whatever an exact fit left.
    lane.setBaseZoom(1.0, 0);
    const double w = p2 - p1;
    const double f = (width / w) / std::pow(1.3, lane.getZoomIndex());
    const double steps = std::log(f) / LOG_ZOOM_STEP;
    if (!std::isfinite(steps)) {
        return;
    }
    // Whole steps, truncated toward zero: a fit that zooms in keeps the whole range in sight; one that zooms out
    // stops up to one step short of it.
    const int step = static_cast<int>(std::clamp(std::trunc(steps), -1e6, 1e6));
    lane.view->zoom(step, 0);
    // By translation: the view's scroll range cannot hold the whole scene once it is zoomed in.
    lane.setCenterPx(static_cast<std::size_t>(p1 + 0.5 * w));
    // Scene y 0 in the middle, where the ruler's ticks are (the value fit places the waves afterwards).
    const double middle = lane.view->mapToScene(lane.view->viewport()->rect().center()).y();
    lane.view->translate(0.0, middle);
}

void QtWaveViewer::fitLaneToData(Lane& lane) {
    const double p1 = xAxis->toPixel(xAxis->dataMin);
    const double p2 = xAxis->toPixel(xAxis->dataMax);
    const double width = lane.getViewWidth();
    if (!(p1 < p2) || !(width > 0.0) || !lane.view) {
        fitLane(lane);
        return;
    }
    const double w = p2 - p1;
    const double zoom = width / w;
    const double steps = std::ceil(std::log(zoom) / LOG_ZOOM_STEP);
    if (!std::isfinite(steps)) {
        return;
    }
    // The whole steps at or above that zoom, and the rest (at most one step) as the base they count from.
    const int index = static_cast<int>(std::clamp(steps, -1e6, 1e6));
    lane.setBaseZoom(1.0, 0);
    lane.setZoomIndex(index, 0);
    lane.setBaseZoom(zoom / std::pow(1.3, index), 0);
    // To the fraction of a pixel: zoomed in, a whole scene pixel spans several on screen.
    lane.setCenter(xAxis->toValue(p1 + 0.5 * w));
    const double middle = lane.view->mapToScene(lane.view->viewport()->rect().center()).y();
    lane.view->translate(0.0, middle);
}

void QtWaveViewer::fitX() {
    fitLane(timeLane);
    forLanesInSight(false, [this](WaveLane& lane) {
        fitLane(lane);
        refreshWaves(lane);
    });
}

void QtWaveViewer::resyncWaves() {
    forLanesInSight(false, [this](WaveLane& lane) { lane.syncTo(&timeLane); });
    // The time lane on its own zoom and centre: its ticks for where the fit left it.
    const double centre = timeLane.getXFromViewPort(0.5 * timeLane.getViewWidth());
    timeLane.setZoomIndex(timeLane.getZoomIndex(), 0);
    timeLane.setCenter(centre);
    timeLane.updateGrooves();
}

void QtWaveViewer::fitY() {
    // A hidden lane has no height of its own to fit to; it is fitted as it shows (reveal), and a lane out of sight
    // as it comes into sight.
    forLanesInSight(true, [](WaveLane& lane) { lane.fitY(); });
}

void QtWaveViewer::fitAll(bool exactly) {
    LanePaintBatch batch;
    batch.hold(timeLane);
    for (const auto& lane : waveLanes) {
        if (inSight(*lane)) {
            batch.hold(*lane);
        }
    }
    fittedWidth = timeLane.getViewWidth();
    if (exactly) {
        fitLaneToData(timeLane);
        forLanesInSight(true, [this](WaveLane& lane) {
            fitLaneToData(lane);
            refreshWaves(lane);
        });
    } else {
        fitX();
    }
    resyncWaves();
    fitY();
}

void QtWaveViewer::fitWhenSized() {
    followSize = true;
    if (timeLane.getViewWidth() > 0.0) {
        fitAll(fitsDataExactly);
    }
    if (sizeWatch || !timeLane.view || !rootWidget) {
        return;
    }
    // The view gets its size, often in several steps, after it is shown: until the user zooms, each new size is
    // fitted again, once the resizes of one layout pass have all arrived. The filter belongs to the root widget, so
    // it never outlives the viewer's widgets.
    auto* filter = new FitOnResize(rootWidget, [this] {
        if (!followSize || refitQueued) {
            return;
        }
        refitQueued = true;
        assetManager->executeAfter(0, lifetime, [this] {
            refitQueued = false;
            if (followSize && timeLane.getViewWidth() > 0.0) {
                // As a view first opened at this size: a fit that zooms out stops short of the whole range, so a
                // fit from the zoom of the last size would depend on the sizes the view went through.
                timeLane.setZoomIndex(0, 0);
                forLanesInSight(true, [](WaveLane& lane) { lane.setZoomIndex(0, 0); });
                fitAll(fitsDataExactly);
            }
        });
    });
    timeLane.view->viewport()->installEventFilter(filter);
    sizeWatch = filter;
}

void QtWaveViewer::contextMenu() {
    if (uiBuilder == nullptr) {
        return;
    }
    ContextMenuRequest request;
    request.items.push_back({"Show/Hide", [this] { hideShowWindow(); }});
    uiBuilder->createContextMenu(request);
}

void QtWaveViewer::laneControlRightPress(const WaveLaneRightPressEvent& event) {
    WaveLane* lane = event.lane;
    if (uiBuilder == nullptr || lane == nullptr) {
        return;
    }
    ContextMenuRequest request;
    request.items.push_back({"Edit", [lane] { lane->openConfigurationWindow(); }});
    request.items.push_back({"Hide", [lane] {
                                 lane->hidden = true;
                                 if (lane->widget) {
                                     lane->widget->hide();
                                 }
                             }});
    request.items.push_back({"Show/Hide", [this] { hideShowWindow(); }});
    uiBuilder->createContextMenu(request);
}

void QtWaveViewer::hideShowWindow() {
    WaveViewConfigWindowDTO dto;
    for (const auto& lane : waveLanes) {
        dto.entries.push_back({lane->waves.empty() ? std::string() : lane->waves.front()->name, !lane->hidden});
    }
    if (viewConfigWindow) {
        viewConfigWindow->resultCallback = nullptr;
        viewConfigWindow->close();
    }
    auto* window = new WaveViewConfigWindow(assetManager, dto);
    window->setWindowIcon(QIcon(":resources/images/app.ico"));
    window->show();
    window->resultCallback = [this](WaveViewConfigWindowDTO result) { hideShowWindowApplyCallback(result); };
    viewConfigWindow = window;
}

void QtWaveViewer::hideShowWindowApplyCallback(WaveViewConfigWindowDTO& dto) {
    for (std::size_t i = 0; i < waveLanes.size() && i < dto.entries.size(); ++i) {
        WaveLane& lane = *waveLanes[i];
        const bool shown = dto.entries[i].shown;
        if (shown == !lane.hidden) {
            continue;
        }
        lane.hidden = !shown;
        if (shown) {
            reveal(lane);
        } else if (lane.widget) {
            lane.widget->hide();
        }
    }
}
