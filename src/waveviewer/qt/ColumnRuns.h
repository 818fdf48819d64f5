#pragma once

#include <QRect>
#include <QVector>

class QPainterPath;

namespace wave_viewer {

// The pixels a one-pixel line along a path covers, found column by column: in each pixel column of `area` the rows
// whose centres one of the path's lines passes within the column (or, for a short line between two centres, the row it
// passes at its middle), as one rectangle a pixel wide. A wave far zoomed out holds several points a column and spans
// many rows in each; the toolkit's stroker gives every one of those rows a span of its own, where a column's rectangle
// is filled in one go, several times faster, and it draws what the wave promises: in each column, the range its line
// covers there.
//
// The path is in device pixels (x across, y down) and made of lines; its subpaths are not joined to one another, and
// points that are not finite are passed over, as the toolkit's paths pass over them. Columns and rows outside `area`
// are left out.
QVector<QRect> columnRuns(const QPainterPath& onDevice, const QRect& area);

} // namespace wave_viewer
