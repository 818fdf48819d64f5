/*
 * Draws the time ruler from tick groups built once in the constructor, one per decade of spacing,
 * of which a single one is shown. A new zoom or centre arrives through syncTo: Lane moves the view
 * first, then updateGrooves picks the group, moves it to its origin and rewrites its zero label.
 * Labels are made in the constructor or later, in both cases by labelGroove, which does its work
 * once per group. currentGroove points into the grooves vector, so the vector must not change size
 * while that pointer is in use.
 */
#include "waveviewer/qt/lanes/TimeLane.h"

#include <QGraphicsPathItem>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "waveviewer/Grid.h"
#include "waveviewer/SceneExtent.h"
#include "waveviewer/qt/DevicePathItem.h"
#include "waveviewer/qt/ThemeLookup.h"
#include "waveviewer/qt/lanes/RulerLabel.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"

namespace wave_viewer {

namespace {

constexpr int GROUPS = 11;           // decades of tick spacing, 10 ns to 100 s
constexpr int TICKS_EACH_SIDE = 50;  // ticks -50 .. 49 about a group's origin
constexpr double SCENE_HEIGHT = 2e8; // the lanes' scene, in pixels
constexpr double SCENE_TOP = -1e6;

} // namespace

TimeLane::TimeLane(AssetManager* manager, std::shared_ptr<AxisAdapter>& sharedXAxis, bool deferLabels)
    : Lane(sharedXAxis), assetManager(manager), layout(new QtHBoxLayoutNM(widget)),
      groovePen(theme::colour(manager, "wave_studio_groove")), control(manager), labelsLater(deferLabels) {
    const QString background = theme::colourText(manager, "wave_studio_background");
    const QString controlBackground = theme::colourText(manager, "wave_studio_control_background");
    const QString separator = theme::colourText(manager, "wave_studio_separator");
    widget->setObjectName("TimeLanePlaceholder");
    widget->setStyleSheet("QWidget#TimeLanePlaceholder{background: " + background + "; border-bottom: 1px solid " +
                          separator + ";}");
    layout->setContentsMargins(0, 0, 0, 1);

    scene->setSceneRect(0, SCENE_TOP, laneSceneWidth(*xAxis), SCENE_HEIGHT);
    view->setStyleSheet("background: " + controlBackground + "; border: 0px none;");
    view->setBackgroundBrush(QColor(controlBackground));

    const int mPx = manager->getmPx();
    widget->setFixedHeight(heightUnits * mPx);
    auto* panel = static_cast<QWidget*>(control.getShowable());
    panel->setFixedWidth(controlWidthUnits * mPx);
    layout->addWidget(panel);
    layout->addWidget(view);

    // A cosmetic pen keeps its width in screen pixels at any zoom. It is set before
    // createTimeGrooves, which hands the pen to the lines.
    groovePen.setCosmetic(true);
    view->centerOn(view->mapToScene(view->viewport()->rect().center()).x(), 0.0);

    createTimeGrooves();
    linkGraphicsCallbacks();
    control.addCallback([this](const TimeLaneControlEventsDTO&) { Subject<MeasurementButtonPressEvent>::notify({}); });
}

// The groups, items and widgets go with the root widget's Qt tree, which the lane's owner holds.
TimeLane::~TimeLane() = default;

void* TimeLane::getShowable() {
    return widget.data();
}

std::pair<double, double> TimeLane::getClosestPoint(double time) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow: with dataMin 0 and dataMax -1, any time gives 0.
    return {std::clamp(time, xAxis->dataMin, std::max(xAxis->dataMin, xAxis->dataMax)), 0.0};
}

void TimeLane::syncTo(Lane* other) {
    Lane::syncTo(other);
    // Comes second because it reads the view's zoom and centre. It also runs when Lane::syncTo
    // returned early for a null lane or for this one.
    updateGrooves();
}

void TimeLane::createTimeGrooves() {
    grooves.clear();
    currentGroove = nullptr;
    const double unit = xAxis->toPixel(1e-8);
    for (int d = 0; d < GROUPS; ++d) {
        auto* group = new QGraphicsItemGroup();
        auto* lines = new DevicePathItem();
        lines->setPen(groovePen);
        QPainterPath path;
        const double spacing = std::pow(10.0, d) * unit;
        for (int k = -TICKS_EACH_SIDE; k < TICKS_EACH_SIDE; ++k) {
            path.moveTo(k * spacing, 100.0);
            path.lineTo(k * spacing, -100.0);
        }
        lines->setPath(path);
        group->addToGroup(lines);
        scene->addItem(group);
        group->hide();
        grooves.push_back(TimeLaneGroove{this, group, nullptr});
    }
    if (!labelsLater) {
        // currentGroove is still null here, so the calls take the groups in order until none is
        // left without labels.
        while (labelNextGroove()) {
        }
    }
    // Taken only now that the vector is full: push_back may move the elements and leave an earlier
    // pointer dangling.
    currentGroove = &grooves.front();
    currentGroove->group->show();
}

bool TimeLane::labelNextGroove() {
    if (currentGroove != nullptr && !currentGroove->labelled) {
        labelGroove(*currentGroove);
    } else {
        for (TimeLaneGroove& groove : grooves) {
            if (!groove.labelled) {
                labelGroove(groove);
                break;
            }
        }
    }
    return std::any_of(grooves.begin(), grooves.end(), [](const TimeLaneGroove& groove) { return !groove.labelled; });
}

void TimeLane::labelGroove(TimeLaneGroove& groove) {
    if (groove.labelled) {
        return;
    }
    groove.labelled = true;
    // The decade is the element's index, found from its address, so the argument must be an
    // element of grooves and not a copy.
    const int d = static_cast<int>(&groove - grooves.data());
    // Group 0 has ticks 1e-8 s apart, hence the 8: for d = 7, e is -1, and the tick k = -3 is
    // labelled with -0.3 s.
    const int e = d - 8;
    const double spacing = std::pow(10.0, d) * xAxis->toPixel(1e-8);
    const QColor textColour = theme::colour(assetManager, "wave_studio_text");
    const double mPx = assetManager->getmPx();
    for (int k = -TICKS_EACH_SIDE; k < TICKS_EACH_SIDE; ++k) {
        const double x = k * spacing;
        auto* label = new RulerLabel();
        label->setText(QString::fromStdString(timeToStr(std::pow(10.0, e) * k, true)));
        label->setBrush(textColour);
        if (k == 0) {
            QFont bold = label->font();
            bold.setWeight(QFont::Bold);
            label->setFont(bold);
            groove.zeroLabel = label;
        }
        // Adding to a group keeps the label's place in the scene by changing its own position, so
        // the position is set after this and not before.
        groove.group->addToGroup(label);
        // In the group's own coordinates, wherever the group stands now.
        label->setPos(x, (k == 0 ? -2.5 : -1.5) * mPx);
    }
}

void TimeLane::updateGrooves() {
    if (!view || grooves.empty()) {
        return;
    }
    const int mPx = assetManager->getmPx();
    const double spanAtZoomOne = xAxis->toValue(100.0 * mPx);
    const int d = timeGridDecade(spanAtZoomOne, view->currentZoom);
    double origin = 0.0;
    // Up to one mPx between the scene's origin and the view's left edge still counts as being at
    // the edge, and the ruler then counts from 0.
    if (std::abs(view->mapFromScene(QPointF(0.0, 0.0)).x()) > mPx) {
        origin = timeGridOrigin(getXFromViewPort(0.5 * getViewWidth()), d);
    }
    currentGroove->group->hide();
    currentGroove = &grooves[static_cast<std::size_t>(d)];
    // Must come before the zero label is used, which is null until the group has its labels; for a
    // labelled group it does nothing.
    labelGroove(*currentGroove);
    if (currentGroove->zeroLabel) {
        currentGroove->zeroLabel->setText(QString::fromStdString(timeToStr(origin, false)));
    }
    currentGroove->group->setPos(xAxis->toPixel(origin), 0.0);
    currentGroove->group->show();
}

} // namespace wave_viewer
