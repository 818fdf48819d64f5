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
            if (leave <= enter && b.x() > a.x()) {
                continue; // the line only touches the column's edge
            }
            double y0 = yAt(enter);
            double y1 = yAt(leave);
            if (b.x() == a.x()) {
                y0 = a.y();
                y1 = b.y();
            }
            grow(static_cast<std::size_t>(c), y0, y1);
        }
    }

    // Each column's rows whose centres its lines pass, as the toolkit's own lines are drawn; where they pass none (a
    // short line between two centres), the row they pass through at their middle.
    QVector<QRect> runs() const {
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
                runs.append(QRect(area_.left() + static_cast<int>(c), static_cast<int>(from), 1,
                                  static_cast<int>(to - from) + 1));
            }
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
