#include "dashboard/qt/PlotCurveItem.h"

#include <QGraphicsScene>
#include <QPen>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The line's y at x, between the points a and b (a.x < b.x, x within them). Exact at both ends, so that a line that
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
    const QRectF area = scene()->sceneRect();
    const int columns = static_cast<int>(std::ceil(area.width()));
    if (columns <= 0) {
        return;
    }
    const double half = 0.5 * std::max(pen().widthF(), 1.0);
    lows.assign(static_cast<std::size_t>(columns), std::numeric_limits<double>::infinity());
    highs.assign(static_cast<std::size_t>(columns), -std::numeric_limits<double>::infinity());

    // Each piece of the line widens the stretches of the columns whose middle lies within half a pen of it across.
    for (int i = count == 1 ? 0 : 1; i < count; ++i) {
        QPointF a = line.elementAt(i == 0 ? 0 : i - 1);
        QPointF b = line.elementAt(i);
        if (b.x() < a.x()) {
            std::swap(a, b);
        }
        const double first = std::max(std::ceil(a.x() - area.left() - 0.5 - half), 0.0);
        const double last = std::min(std::floor(b.x() - area.left() - 0.5 + half), static_cast<double>(columns - 1));
        for (double c = first; c <= last; c += 1.0) {
            const double middle = area.left() + c + 0.5;
            const double y0 = yAt(a, b, std::max(a.x(), middle - half));
            const double y1 = yAt(a, b, std::min(b.x(), middle + half));
            const auto k = static_cast<std::size_t>(c);
            lows[k] = std::min({lows[k], y0, y1});
            highs[k] = std::max({highs[k], y0, y1});
        }
    }

    // The rows whose middle lies within half a pen of the stretch, neighbouring columns of the same rows as one box.
    const double top = area.top() - 1.0;
    const double bottom = area.bottom() + 1.0;
    const auto rowsOf = [&](std::size_t k) {
        const double from = std::clamp(std::ceil(lows[k] - area.top() - 0.5 - half), top - 1.0, bottom);
        const double to = std::clamp(std::floor(highs[k] - area.top() - 0.5 + half), top - 1.0, bottom);
        return std::pair<int, int>(static_cast<int>(from), static_cast<int>(to));
    };
    const QColor colour = pen().color();
    const int left = static_cast<int>(std::floor(area.left()));
    const int upper = static_cast<int>(std::floor(area.top()));
    int k = 0;
    while (k < columns) {
        const auto ku = static_cast<std::size_t>(k);
        if (!(lows[ku] <= highs[ku])) {
            ++k;
            continue;
        }
        const std::pair<int, int> rows = rowsOf(ku);
        int end = k + 1;
        while (end < columns && lows[static_cast<std::size_t>(end)] <= highs[static_cast<std::size_t>(end)] &&
               rowsOf(static_cast<std::size_t>(end)) == rows) {
            ++end;
        }
        if (rows.first <= rows.second) {
            painter->fillRect(QRect(left + k, upper + rows.first, end - k, rows.second - rows.first + 1), colour);
        }
        k = end;
    }
}

QRectF PlotCurveItem::boundingRect() const {
    const double room = pen().widthF() + 1.0;
    return path().controlPointRect().adjusted(-room, -room, room, room);
}
