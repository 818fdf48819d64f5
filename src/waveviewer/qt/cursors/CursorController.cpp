/*
 * Moves the explore cursor and the two measurement flags through the lanes, each as one overlay
 * per lane kept in laneCursors. A mouse move goes to the held flag, or to the explore cursor when
 * heldFlag is 0 (1 is left, 2 is right). Its time is snapped to the lane under the mouse and set
 * in all lanes, after which a wave lane under the mouse also shows the value. Measured times are
 * read back from the flags on the time lane, so createInitialCursors must run before a flag is
 * used.
 */
#include "waveviewer/qt/cursors/CursorController.h"

#include <QGraphicsScene>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "core/Logger.h"
#include "waveviewer/Grid.h"
#include "waveviewer/qt/lanes/TimeLane.h"
#include "waveviewer/qt/lanes/WaveLane.h"

namespace wave_viewer {

namespace {

std::string fixed4(double value) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(4) << value;
    return text.str();
}

} // namespace

CursorController::CursorController(AssetManager* manager, AxisAdapter* axis, TimeLane* lane)
    : assetManager(manager), xAxis(axis), timeLane(lane) {}

// The overlays' items belong to the lanes' scenes and go with them; an overlay frees only its pens and brushes.
CursorController::~CursorController() = default;

template <typename F> void CursorController::forEachLane(F&& f) {
    f(static_cast<Lane*>(timeLane));
    for (WaveLane* lane : waveLanes) {
        f(static_cast<Lane*>(lane));
    }
}

void CursorController::createInitialCursors() {
    auto explore = std::make_unique<LaneCursor>(assetManager, xAxis);
    auto left = std::make_unique<FlagLaneCursor>(assetManager, xAxis, FlagLaneCursor::Side::Left);
    auto right = std::make_unique<FlagLaneCursor>(assetManager, xAxis, FlagLaneCursor::Side::Right);
    if (timeLane->scene) {
        timeLane->scene->addItem(static_cast<QGraphicsItem*>(explore->getShowable()));
        timeLane->scene->addItem(static_cast<QGraphicsItem*>(left->getShowable()));
        timeLane->scene->addItem(static_cast<QGraphicsItem*>(right->getShowable()));
    }
    left->group->callback = [this] { leftFlagClick(); };
    right->group->callback = [this] { rightFlagClick(); };
    auto& cursors = laneCursors[timeLane];
    cursors[Explore] = std::move(explore);
    cursors[LeftFlag] = std::move(left);
    cursors[RightFlag] = std::move(right);
}

void CursorController::createLaneCursors(WaveLane* lane) {
    auto& cursors = laneCursors[lane];
    for (const Cursors c : {Explore, LeftFlag, RightFlag}) {
        auto cursor = std::make_unique<HintedLaneCursor>(assetManager, xAxis);
        if (lane->scene) {
            lane->scene->addItem(static_cast<QGraphicsItem*>(cursor->getShowable()));
        }
        // Hidden until setCursor first places it; otherwise it would stand at x 0 with its
        // placeholder hint.
        cursor->hide();
        cursors[c] = std::move(cursor);
    }
    if (std::find(waveLanes.begin(), waveLanes.end(), lane) == waveLanes.end()) {
        waveLanes.push_back(lane);
    }
}

// Looks up with find, not with [], so that asking for a cursor a lane lacks adds no empty entry.
// setCursor and hideCursor skip a lane that gives null.
Overlay* CursorController::cursor(Lane* lane, Cursors c) {
    const auto found = laneCursors.find(lane);
    if (found == laneCursors.end()) {
        return nullptr;
    }
    const auto overlay = found->second.find(c);
    return overlay != found->second.end() ? overlay->second.get() : nullptr;
}

// Null also for Explore, whose overlay on the time lane is no flag. The methods that call it rely
// on both flags existing.
FlagLaneCursor* CursorController::flag(Cursors c) {
    return dynamic_cast<FlagLaneCursor*>(cursor(timeLane, c));
}

// Besides moving, this resets the overlay's y to 0 and drops its highlight in each lane.
// moveCursor relies on both: it adds highlight and height back for one lane afterwards.
void CursorController::setCursor(Cursors c, double time) {
    forEachLane([&](Lane* lane) {
        if (Overlay* overlay = cursor(lane, c)) {
            overlay->show();
            overlay->setPos(time, 0.0);
            overlay->unhighlight();
        }
    });
}

void CursorController::hideCursor(Cursors c) {
    forEachLane([&](Lane* lane) {
        if (Overlay* overlay = cursor(lane, c)) {
            overlay->hide();
        }
    });
}

void CursorController::moveEvent(const LaneMoveEvent& event) {
    ostrel::log << ostrel::DEBUG << "QtWaveViewer notified of move " << std::endl;
    ostrel::log << ostrel::DEBUG << "DTO: time_x_position" << event.time << std::endl;
    if (event.lane == nullptr) {
        return;
    }
    // Each flag is bounded by the other's time, which keeps them from crossing: with the right
    // flag at 5, a left flag dragged to 7 stops at 5.
    if (heldFlag == 1) {
        moveCursor(LeftFlag, event.lane, event.time, xAxis->dataMin, flag(RightFlag)->getX());
        updateMeasurements();
    } else if (heldFlag == 2) {
        moveCursor(RightFlag, event.lane, event.time, flag(LeftFlag)->getX(), xAxis->dataMax);
        updateMeasurements();
    } else {
        moveCursor(Explore, event.lane, event.time, xAxis->dataMin, xAxis->dataMax);
    }
}

void CursorController::moveCursor(Cursors c, Lane* lane, double time, double low, double high) {
    const double snapped = lane->getClosestPoint(time).first;
    // Bounding follows snapping, so the result may be no sample: with low 2 and high 5, a sample
    // at 7 gives 5. If low exceeds high, low wins.
    const double bounded = std::max(low, std::min(high, snapped));
    const double value = lane->getY(bounded);
    ostrel::log << ostrel::DEBUG << "Move explore " << time << " " << bounded << std::endl;
    // Has to come before the highlight below, since it unhighlights the cursor in this lane too.
    setCursor(c, bounded);
    if (lane != timeLane) {
        if (Overlay* overlay = cursor(lane, c)) {
            overlay->highlight();
        }
        auto* waveLane = dynamic_cast<WaveLane*>(lane);
        const std::string unit = waveLane != nullptr && !waveLane->waves.empty() ? waveLane->waves.front()->unit : "";
        setLaneCursorYHint(lane, c, value, unit);
    }
}

// Expects setCursor to have just put the cursor at y 0, as the height is added to it at the end; a
// second call without that would add the height twice. Does nothing on the time lane or on a lane
// without waves.
void CursorController::setLaneCursorYHint(Lane* lane, Cursors c, double value, const std::string& unit) {
    auto* hinted = dynamic_cast<HintedLaneCursor*>(cursor(lane, c));
    auto* waveLane = dynamic_cast<WaveLane*>(lane);
    if (hinted == nullptr || waveLane == nullptr || waveLane->waves.empty()) {
        return;
    }
    hinted->hintText->setPlainText(QString::fromStdString(fixed4(value) + " " + unit));
    // Measured once the new text is set, so that the box fits it: a text 50 wide gives a box from
    // 9 to 65, with the text starting at 9.
    const double w = hinted->hintText->boundingRect().width();
    hinted->hintBox->setRect(9, -9, w + 6, 18);
    hinted->hintText->setPos(9, -12);
    double y = waveLane->waves.front()->yAxis->toPixel(value);
    if (std::isinf(y) && waveLane->view) {
        // An infinity has no place on the scale: the cursor's dot and hint wait at the view's edge on its side, where
        // the wave's spike leaves the view, instead of taking the whole cursor out of sight.
        const QRectF box = hinted->hintBox->boundingRect(); // in view pixels, about the cursor's height
        // With the hint's pen of width 6 the box reaches from -12 to 12, so in a view 200 pixels
        // high the cursor waits at pixel 12 or at 199 - 12 = 187, and the hint keeps its full
        // height in view.
        const QRect area = waveLane->view->viewport()->rect();
        const double top =
            waveLane->view->mapToScene(QPoint(0, area.top() - static_cast<int>(std::floor(box.top())))).y();
        const double bottom =
            waveLane->view->mapToScene(QPoint(0, area.bottom() - static_cast<int>(std::ceil(box.bottom())))).y();
        y = y < 0.0 ? std::min(top, bottom) : std::max(top, bottom);
    }
    hinted->y += y;
    hinted->group->setPos(hinted->x, hinted->y);
}

void CursorController::updateMeasurements() {
    const double t0 = flag(LeftFlag)->getX();
    const double t1 = flag(RightFlag)->getX();
    std::string deltaText;
    // If the time cannot be put into text, the button is left empty and the lanes below still get
    // their values.
    try {
        std::ostringstream text;
        text << "Δt: " << timeToStr(t1 - t0, false);
        deltaText = text.str();
    } catch (...) {
        deltaText.clear();
    }
    if (timeLane->control.deltaTimeButton) {
        timeLane->control.deltaTimeButton->setText(deltaText);
        // The panel makes room for the longer text.
        if (auto* button = static_cast<QWidget*>(timeLane->control.deltaTimeButton->getShowable())) {
            button->adjustSize();
            button->updateGeometry();
        }
    }
    for (WaveLane* lane : waveLanes) {
        // Both reads come before the question whether reading failed, so that a failure during
        // them blanks this lane's labels too. With no unreadable set, the values are shown.
        const double y0 = lane->getY(t0);
        const double y1 = lane->getY(t1);
        // Read after the disk failed, they may be its zeros.
        const bool read = !(unreadable && unreadable());
        WaveLaneControl::setValueQLabel("Δy", read ? fixed4(y1 - y0) : "", lane->control.deltaYLabel);
        WaveLaneControl::setValueQLabel("y0", read ? fixed4(y0) : "", lane->control.y0Label);
        WaveLaneControl::setValueQLabel("y1", read ? fixed4(y1) : "", lane->control.y1Label);
    }
}

void CursorController::toggleMeasurements() {
    ostrel::log << ostrel::DEBUG << "Toggle measurement" << std::endl;
    measurementsOn = !measurementsOn;
    auto* deltaButton = timeLane->control.deltaTimeButton
                            ? static_cast<QWidget*>(timeLane->control.deltaTimeButton->getShowable())
                            : nullptr;
    if (!measurementsOn) {
        if (timeLane->control.measurementButton) {
            timeLane->control.measurementButton->setIcon("flags_white");
        }
        hideCursor(LeftFlag);
        hideCursor(RightFlag);
        if (deltaButton != nullptr) {
            deltaButton->hide();
        }
        for (WaveLane* lane : waveLanes) {
            lane->control.y0Label->hide();
            lane->control.y1Label->hide();
            lane->control.deltaYLabel->hide();
        }
    } else {
        if (timeLane->control.measurementButton) {
            timeLane->control.measurementButton->setIcon("flags_blue");
        }
        // A carried flag is dropped where it is: its look goes back to normal.
        flag(LeftFlag)->paintNormal();
        flag(RightFlag)->paintNormal();
        // The flags start at a third and two thirds of the view as it is scrolled now, not snapped
        // to samples: a view 900 pixels wide puts them at pixels 300 and 600.
        const double w = timeLane->getViewWidth();
        const double t1 = timeLane->getXFromViewPort(static_cast<int>(w / 3.0));
        const double t2 = timeLane->getXFromViewPort(static_cast<int>(w * 2.0 / 3.0));
        setCursor(LeftFlag, t1);
        setCursor(RightFlag, t2);
        if (deltaButton != nullptr) {
            deltaButton->show();
        }
        for (WaveLane* lane : waveLanes) {
            lane->control.y0Label->show();
            lane->control.y1Label->show();
            lane->control.deltaYLabel->show();
        }
        updateMeasurements();
    }
    if (!measurementsOn && heldFlag != 0) {
        flag(LeftFlag)->paintNormal();
        flag(RightFlag)->paintNormal();
    }
    // Nothing is held after a toggle, so the next move brings back the explore cursor that
    // flagClick had hidden.
    heldFlag = 0;
}

void CursorController::flagClick(Cursors c) {
    const int mine = c == LeftFlag ? 1 : 2;
    ostrel::log << ostrel::DEBUG << (c == LeftFlag ? "Clicked left flag" : "Clicked right flag") << std::endl;
    if (heldFlag == mine) {
        heldFlag = 0;
        // Brings back the explore cursor, hidden at pick-up; it stands at time 0 until the next
        // move.
        setCursor(Explore, 0.0);
        flag(c)->paintNormal();
        return;
    }
    // The other flag, if it was carried, is put down where it is.
    flag(c == LeftFlag ? RightFlag : LeftFlag)->paintNormal();
    heldFlag = mine;
    // While a flag is carried, moveEvent moves that flag alone, so the explore cursor would stand
    // still at its last time.
    hideCursor(Explore);
    flag(c)->paintHeld();
}

void CursorController::leftFlagClick() {
    flagClick(LeftFlag);
}

void CursorController::rightFlagClick() {
    flagClick(RightFlag);
}

// Puts the flag down where it stands, its time and measurements kept, and takes the dot and hint
// off the wave lanes. Without a held flag nothing changes.
void CursorController::laneClick() {
    if (heldFlag != 0) {
        flag(LeftFlag)->paintNormal();
        flag(RightFlag)->paintNormal();
        for (WaveLane* lane : waveLanes) {
            if (Overlay* overlay = cursor(lane, LeftFlag)) {
                overlay->unhighlight();
            }
        }
        for (WaveLane* lane : waveLanes) {
            if (Overlay* overlay = cursor(lane, RightFlag)) {
                overlay->unhighlight();
            }
        }
    }
    heldFlag = 0;
}

} // namespace wave_viewer
