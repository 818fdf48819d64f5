#include "waveviewer/qt/ColumnRuns.h"

#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace wave_viewer {

ColumnRuns::ColumnRuns(const QRect& area)
    : area_(area), low_(static_cast<std::size_t>(std::max(area.width(), 0)), std::numeric_limits<double>::infinity()),
      high_(low_.size(), -std::numeric_limits<double>::infinity()),
      lastX_(std::nextafter(static_cast<double>(area.left()) + static_cast<double>(low_.size()),
                            static_cast<double>(area.left()))) {}

void ColumnRuns::addPath(const QPainterPath& path, const QTransform& toDevice) {
    const double scaleX = toDevice.m11();
    const double scaleY = toDevice.m22();
    const double moveX = toDevice.dx();
    const double moveY = toDevice.dy();
    bool started = false;
    double atX = 0.0;
    double atY = 0.0;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element& element = path.elementAt(i);
        const double x = scaleX * element.x + moveX;
        const double y = scaleY * element.y + moveY;
        if (!std::isfinite(x) || !std::isfinite(y)) {
            continue;
        }
        if (started && !element.isMoveTo()) {
            addLine(atX, atY, x, y);
        }
        started = true;
        atX = x;
        atY = y;
    }
}

inline void ColumnRuns::grow(std::size_t column, double y0, double y1) {
    low_[column] = std::min(low_[column], std::min(y0, y1));
    high_[column] = std::max(high_[column], std::max(y0, y1));
}

void ColumnRuns::addLine(double ax, double ay, double bx, double by) {
    if (bx < ax) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const double left = static_cast<double>(area_.left());
    const double right = left + static_cast<double>(low_.size());
    if (bx < left || ax >= right) {
        return;
    }
    // Most lines of a wave far zoomed out lie within one column. Within the area a line's start is at most its width
    // from its left edge, where a cast is the floor.
    const double offset = ax - left;
    if (offset >= 0.0) {
        const auto column = static_cast<std::size_t>(offset);
        if (bx - left < static_cast<double>(column + 1)) {
            grow(column, ay, by);
            return;
        }
    }
    const bool upright = !(bx > ax);
    const double slope = upright ? 0.0 : (by - ay) / (bx - ax);
    const auto yAt = [&](double x) { return upright ? ay : ay + slope * (x - ax); };
    const double from = std::max(ax, left);
    const double to = std::min(bx, lastX_);
    // Both lie within the area, at or right of its left edge, where a cast is the floor.
    const auto first = static_cast<long long>(from - left);
    const auto last = static_cast<long long>(to - left);
    for (long long c = first; c <= last; ++c) {
        // The line's part within the column: from where it enters to where it leaves, or its ends.
        const double enter = std::max(from, left + static_cast<double>(c));
        const double leave = std::min(to, left + static_cast<double>(c + 1));
        if (upright) {
            grow(static_cast<std::size_t>(c), ay, by);
        } else if (leave > enter) { // a line that only touches the column's edge leaves it alone
            grow(static_cast<std::size_t>(c), yAt(enter), yAt(leave));
        }
    }
}

// Each column's rows whose centres its lines pass, as the toolkit's own lines are drawn; where they pass none (a short
// line between two centres), the row they pass through at their middle.
QVector<QRect> ColumnRuns::rects() const {
    QVector<QRect> runs;
    const double top = static_cast<double>(area_.top());
    const double bottom = static_cast<double>(area_.bottom());
    for (std::size_t c = 0; c < low_.size(); ++c) {
        if (!(low_[c] <= high_[c])) {
            continue;
        }
        double from = std::ceil(low_[c] - 0.5);
        double to = std::floor(high_[c] - 0.5);
        if (from > to) {
            from = to = std::floor(0.5 * (low_[c] + high_[c]));
        }
        from = std::max(from, top);
        to = std::min(to, bottom);
        if (from <= to) {
            runs.append(
                QRect(area_.left() + static_cast<int>(c), static_cast<int>(from), 1, static_cast<int>(to - from) + 1));
        }
    }
    return runs;
}

} // namespace wave_viewer
