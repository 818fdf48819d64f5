#pragma once

#include <QRect>
#include <QVector>

#include <cstddef>
#include <vector>

class QPainterPath;
class QTransform;

namespace wave_viewer {

// The pixels a one-pixel line along paths covers, found column by column: in each pixel column of an area the rows
// whose centres one of the lines passes within the column (or, for a short line between two centres, the row it
// passes at its middle), as one rectangle a pixel wide. A wave far zoomed out holds several points a column and spans
// many rows in each; the toolkit's stroker gives every one of those rows a span of its own, where a column's rectangle
// is filled in one go, several times faster, and it draws what the wave promises: in each column, the range its line
// covers there.
//
// Paths are made of lines; their subpaths are not joined to one another, and points that are not finite are passed
// over, as the toolkit's paths pass over them. Columns and rows outside the area are left out.
class ColumnRuns {
public:
    explicit ColumnRuns(const QRect& area);

    // Adds the lines of `path`, mapped to device pixels (x across, y down) by `toDevice`, which may only scale and
    // move: each point is mapped as it is read, so a long path is never copied.
    void addPath(const QPainterPath& path, const QTransform& toDevice);

    // One rectangle a column, for the columns that any line passes.
    QVector<QRect> rects() const;

private:
    void addLine(double ax, double ay, double bx, double by);
    void grow(std::size_t column, double y0, double y1);

    QRect area_;
    std::vector<double> low_;
    std::vector<double> high_;
    double lastX_; // the greatest x within the area's last column
};

} // namespace wave_viewer
