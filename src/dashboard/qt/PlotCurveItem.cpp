#include "dashboard/qt/PlotCurveItem.h"

#include <QGraphicsScene>
#include <QPen>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// The line's y at x, between the points a and b (a.x <= b.x, x within them). Exact at both ends, so that a line that
// ends on a point reaches that point's y.
double yAt(const QPointF& a, const QPointF& b, double x) {
    if (x <= a.x()) {
        return a.y();
    }
    if (x >= b.x()) {
        return b.y();
    }
    return a.y() + (x - a.x()) * (b.y() - a.y()) / (b.x() - a.x());
}

} // namespace

void PlotCurveItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QPainterPath& line = path();
    const int count = line.elementCount();
    if (count == 0 || scene() == nullptr) {
        return;
    }
    // The pixel columns and rows of the scene, which is the view.
    const QRectF area = scene()->sceneRect();
    const int left = static_cast<int>(std::floor(area.left()));
    const int columns = static_cast<int>(std::ceil(area.right())) - left;
    if (columns <= 0) {
        return;
    }
    const double half = 0.5 * std::max(pen().widthF(), 1.0);
    lows.assign(static_cast<std::size_t>(columns), std::numeric_limits<double>::infinity());
    highs.assign(static_cast<std::size_t>(columns), -std::numeric_limits<double>::infinity());

    // Each piece of the line widens the stretch of every column whose middle lies within half a pen of it across:
    // column k's middle is at left + k + 0.5.
    for (int i = count == 1 ? 0 : 1; i < count; ++i) {
        QPointF a = line.elementAt(i == 0 ? 0 : i - 1);
        QPointF b = line.elementAt(i);
        if (b.x() < a.x()) {
            std::swap(a, b);
        }
        const double first = std::max(std::ceil(a.x() - left - 0.5 - half), 0.0);
        const double last = std::min(std::floor(b.x() - left - 0.5 + half), static_cast<double>(columns - 1));
        for (double k = first; k <= last; k += 1.0) {
            const double middle = left + k + 0.5;
            const double y0 = yAt(a, b, std::max(a.x(), middle - half));
            const double y1 = yAt(a, b, std::min(b.x(), middle + half));
            const auto at = static_cast<std::size_t>(k);
            lows[at] = std::min({lows[at], y0, y1});
            highs[at] = std::max({highs[at], y0, y1});
        }
    }

    // The rows whose middle lies within half a pen of a column's stretch down, kept to the area and a row beyond it;
    // neighbouring columns of the same rows are filled as one box.
    const double topRow = std::floor(area.top()) - 1.0;
    const double bottomRow = std::ceil(area.bottom());
    const auto rowsOf = [&](int k) {
        const auto at = static_cast<std::size_t>(k);
        if (!(lows[at] <= highs[at])) {
            return std::pair<int, int>(0, -1);
        }
        const double from = std::clamp(std::ceil(lows[at] - 0.5 - half), topRow, bottomRow);
        const double to = std::clamp(std::floor(highs[at] - 0.5 + half), topRow, bottomRow);
        return std::pair<int, int>(static_cast<int>(from), static_cast<int>(to));
    };
    const QColor colour = pen().color();
    for (int k = 0; k < columns;) {
        const std::pair<int, int> rows = rowsOf(k);
        int end = k + 1;
        while (end < columns && rowsOf(end) == rows) {
            ++end;
        }
        if (rows.first <= rows.second) {
            painter->fillRect(QRect(left + k, rows.first, end - k, rows.second - rows.first + 1), colour);
        }
        k = end;
    }
}

QRectF PlotCurveItem::boundingRect() const {
    const double room = pen().widthF() + 1.0;
    return path().controlPointRect().adjusted(-room, -room, room, room);
}
