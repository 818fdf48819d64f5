#include "waveviewer/qt/ColumnRuns.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace wave_viewer {

namespace {

// The lowest and highest y of the lines in each column of the area, grown line by line.
class ColumnSpans {
public:
    explicit ColumnSpans(const QRect& area)
        : area_(area),
          low_(static_cast<std::size_t>(std::max(area.width(), 0)), std::numeric_limits<double>::infinity()),
          high_(low_.size(), -std::numeric_limits<double>::infinity()) {}

    void addLine(QPointF a, QPointF b) {
        if (b.x() < a.x()) {
            std::swap(a, b);
        }
        const double left = static_cast<double>(area_.left());
        const double right = left + static_cast<double>(low_.size());
        if (b.x() < left || a.x() >= right) {
            return;
        }
        // Most lines of a wave far zoomed out lie within one column.
        const double column = std::floor(a.x() - left);
        if (a.x() >= left && b.x() < left + column + 1.0) {
            grow(static_cast<std::size_t>(column), a.y(), b.y());
            return;
        }
        const double slope = b.x() > a.x() ? (b.y() - a.y()) / (b.x() - a.x()) : 0.0;
        const auto yAt = [&](double x) { return b.x() > a.x() ? a.y() + slope * (x - a.x()) : a.y(); };
        const double from = std::max(a.x(), left);
        const double to = std::min(b.x(), std::nextafter(right, left));
        const auto first = static_cast<long long>(std::floor(from - left));
        const auto last = static_cast<long long>(std::floor(to - left));
        for (long long c = first; c <= last; ++c) {
            // The line's part within the column: from where it enters to where it leaves, or its ends.
            const double enter = std::max(from, left + static_cast<double>(c));
            const double leave = std::min(to, left + static_cast<double>(c + 1));
            double y0 = yAt(enter);
            double y1 = yAt(leave);
            if (b.x() == a.x()) {
                y0 = a.y();
                y1 = b.y();
            }
            grow(static_cast<std::size_t>(c), y0, y1);
        }
    }

    QVector<QRect> runs() const {
        QVector<QRect> runs;
        const double top = static_cast<double>(area_.top());
        const double bottom = static_cast<double>(area_.bottom());
        for (std::size_t c = 0; c < low_.size(); ++c) {
            if (!(low_[c] <= high_[c]) || high_[c] < top || low_[c] >= bottom + 1.0) {
                continue;
            }
            // Row r holds the y from r up to r + 1.
            const int from = static_cast<int>(std::floor(std::max(low_[c], top)));
            const int to = static_cast<int>(std::floor(std::min(high_[c], bottom)));
            runs.append(QRect(area_.left() + static_cast<int>(c), from, 1, to - from + 1));
        }
        return runs;
    }

private:
    void grow(std::size_t column, double y0, double y1) {
        low_[column] = std::min(low_[column], std::min(y0, y1));
        high_[column] = std::max(high_[column], std::max(y0, y1));
    }

    QRect area_;
    std::vector<double> low_;
    std::vector<double> high_;
};

bool finite(const QPointF& point) {
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

} // namespace

QVector<QRect> columnRuns(const QPainterPath& onDevice, const QRect& area) {
    ColumnSpans spans(area);
    bool started = false;
    QPointF at;
    for (int i = 0; i < onDevice.elementCount(); ++i) {
        const QPainterPath::Element element = onDevice.elementAt(i);
        const QPointF point(element.x, element.y);
        if (!finite(point)) {
            continue;
        }
        if (element.isMoveTo() || !started) {
            started = true;
        } else {
            spans.addLine(at, point);
        }
        at = point;
    }
    return spans.runs();
}

} // namespace wave_viewer
