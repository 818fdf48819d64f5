/*
 * Builds the dashboard board's widgets in the constructor and later moves, shows and hides them;
 * only the rubber band is created and deleted on demand. Callers give and get design units, which
 * are multiplied by mPx on the way to pixels and divided by it on the way back. The constructor
 * makes this object the controller of the canvas and the markers, and the destructor undoes that
 * before Qt deletes them.
 */
#include "editor/qt/DesignBoardFrame.h"

#include <QCursor>
#include <QLabel>
#include <QRect>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "editor/qt/DashboardParts.h"
#include "editor/qt/LostReleaseGuard.h"
#include "editor/qt/ThemeColor.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

namespace {

// Toward zero to whole pixels; a value out of the int range (or not a number) must not reach the conversion.
int truncated(double value) {
    // Infinity gives 0 as well, not the nearest limit.
    if (!std::isfinite(value)) {
        return 0;
    }
    // The largest int is exact as a double, so the clamped value always fits: 1e12 becomes
    // 2147483647 and -3.7 becomes -3.
    const double limit = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<int>(std::clamp(std::trunc(value), -limit, limit));
}

} // namespace

// The canvas takes scrollArea as its parent, so scrollArea must stay declared before canvas in the
// class.
DesignBoardFrame::DesignBoardFrame(AssetManager& manager, double mPx)
    : QWidget(nullptr), manager(manager), mPx(mPx), scrollArea(new ScrollableWhiteboard(this)),
      canvas(new CustoFrameView(scrollArea)) {
    auto* canvasLayout = new QVBoxLayout(canvas);
    canvasLayout->setContentsMargins(0, 0, 0, 0);
    canvasLayout->setSpacing(0);
    canvas->setMinimumSize(800, 600);
    canvas->setMouseTracking(true);

    scrollArea->canvas = canvas;
    scrollArea->setWidget(canvas);
    // The canvas grows with the viewport but not below its 800 by 600 minimum; in a smaller window
    // part of it is out of sight, as the scroll bars are off.
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas->setAttribute(Qt::WA_StaticContents, true);

    const QString look = QString::fromStdString("background-color: " + themeColorText(manager, "background") +
                                                ";border: 0px solid red;");
    canvas->setAttribute(Qt::WA_StyledBackground, true);
    canvas->setStyleSheet(look);
    // A sheet without a selector also applies to child widgets, so this one reaches the markers
    // and the rubber band; their own sheets override its background.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(look);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scrollArea);

    drawResizeMarkers();
    canvas->setController(this);
    new LostReleaseGuard(scrollArea, this);
}

DesignBoardFrame::~DesignBoardFrame() {
    // The children outlive this part of the object while Qt tears them down; nothing may reach us from them.
    canvas->setController(nullptr);
    // The scroll area owns the markers and is deleted only after this body, so the pointers are
    // still valid here.
    for (ResizeMarker* marker : markers) {
        marker->setController(nullptr);
    }
}

void DesignBoardFrame::drawResizeMarkers() {
    const QString look =
        QString::fromStdString("background-color: " + themeColorText(manager, "highlight_background") + ";");
    // This order must match the rows of targets in showResizeMarkers(), which pairs the two by
    // index.
    for (BoardEventType id : {BoardEventType::MarkerTopLeft, BoardEventType::MarkerTop, BoardEventType::MarkerTopRight,
                              BoardEventType::MarkerLeft, BoardEventType::MarkerRight, BoardEventType::MarkerBottomLeft,
                              BoardEventType::MarkerBottom, BoardEventType::MarkerBottomRight}) {
        auto* marker = new ResizeMarker(id, scrollArea);
        marker->setStyleSheet(look);
        marker->setController(this);
        // A child hidden explicitly stays hidden when its parent is shown.
        marker->hide();
        markers.push_back(marker);
    }
}

Position<double> DesignBoardFrame::getCursorPosition() {
    const QPoint local = scrollArea->viewport()->mapFromGlobal(QCursor::pos());
    return {local.x() / mPx, local.y() / mPx};
}

// The corners may come in any order. QRect counts both corner pixels: with mPx 2, x values 30 and
// 10 give left 20 and right 60, a width of 41.
void DesignBoardFrame::drawRectangle(Position<double> a, Position<double> b) {
    const int left = truncated(std::min(a.x, b.x) * mPx);
    const int right = truncated(std::max(a.x, b.x) * mPx);
    const int top = truncated(std::min(a.y, b.y) * mPx);
    const int bottom = truncated(std::max(a.y, b.y) * mPx);
    const QRect geometry(QPoint(left, top), QPoint(right, bottom));
    // The QPointer turns null if the label is deleted elsewhere, so a new one is then made instead
    // of using a dead pointer.
    if (rubberBand) {
        rubberBand->setGeometry(geometry);
        return;
    }
    clearRectangle();
    rubberBand = new QtPlainLabel(QString(), scrollArea);
    rubberBand->setGeometry(geometry);
    rubberBand->setStyleSheet(QString::fromStdString(
        "border: 2px solid " + themeColorText(manager, "highlight_background") + ";background-color: transparent;"));
    // A child added to a parent already on screen stays invisible until shown; raise() then puts
    // it above its siblings.
    rubberBand->show();
    rubberBand->setAttribute(Qt::WA_DeleteOnClose, true);
    rubberBand->raise();
    rubberBand->move(left, top);
}

void DesignBoardFrame::clearRectangle() {
    if (!rubberBand) {
        return;
    }
    // The member is emptied first, so getRubberBand() already gives null while the label closes.
    QLabel* label = rubberBand;
    rubberBand = nullptr;
    label->close();
    delete label; // at once, rather than on the deferred delete that closing asked for
}

// Puts the middle of each marker on a corner or edge midpoint. With mPx 2, centre (50, 40), width
// 20 and height 10, the top-left target is (80, 70), and taking off half the marker size moves
// that marker to (76, 66).
void DesignBoardFrame::showResizeMarkers(Position<double> centre, double width, double height) {
    const double cx = centre.x * mPx;
    const double cy = centre.y * mPx;
    const double hw = width * mPx / 2.0;
    const double hh = height * mPx / 2.0;
    const double targets[8][2] = {{cx - hw, cy - hh}, {cx, cy - hh},      {cx + hw, cy - hh}, {cx - hw, cy},
                                  {cx + hw, cy},      {cx - hw, cy + hh}, {cx, cy + hh},      {cx + hw, cy + hh}};
    const double half = ResizeMarker::kSize / 2.0;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        markers[i]->move(truncated(targets[i][0] - half), truncated(targets[i][1] - half));
        markers[i]->show();
        markers[i]->raise();
    }
}

void DesignBoardFrame::hideResizeMarkers() {
    for (ResizeMarker* marker : markers) {
        marker->hide();
    }
}

// This is the canvas's size, not the visible part, so it can be larger than the viewport.
BoardDimensions DesignBoardFrame::getDimensions() {
    return {canvas->width() / mPx, canvas->height() / mPx};
}

// Set on the canvas alone, so the markers keep their own cursor.
void DesignBoardFrame::setPlaceCursor() {
    canvas->setCursor(Qt::CrossCursor);
}

void DesignBoardFrame::setNormalCursor() {
    canvas->setCursor(Qt::ArrowCursor);
}
