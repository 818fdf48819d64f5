#pragma once

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QPointF>

#include <cstddef>

class QPainter;

// Stamps: the schematic board draws the same few shapes thousands of times (the glyphs of the names, the lines and
// arcs of each kind of part), and filling and stroking each of them anew made a frame of a large circuit far slower
// than a wheel step may take. A shape is drawn once per zoom, pen and brush into a small image, its stamp, and each
// frame copies the stamps to the shapes' places. A place is kept to a quarter of a device pixel (an eighth off at
// most), so the picture is the one the shapes drawn directly would make.
//
// Only where copying gives that picture: on a raster device, scaled alike both ways without turning, in source-over,
// with a solid pen and a solid or no brush, and a stamp of at most kLargestStamp device pixels a side. Elsewhere the
// caller draws the shape itself. GUI thread only, like every painter.
namespace painting {

// The longest side in device pixels of a shape drawn from a stamp.
constexpr double kLargestStamp = 400.0;

// The same number for the same outline (elements and fill rule); numbers stay valid for the program's life.
int shapeId(const QPainterPath& outline);
// The outline a number stands for.
const QPainterPath& shapeOutline(int id);

// Draws the shape with that number, its origin at `origin` in the painter's coordinates, as drawPath of its outline
// with that pen and brush would (a line with drawLine when the outline is one straight segment). False, drawing
// nothing, when a stamp would not give that picture.
bool drawStamp(QPainter& painter, int id, QPointF origin, const QPen& pen, const QBrush& brush);

// How many stamps are kept now, and dropping them all (they are made again when next drawn).
std::size_t stampCount();
void clearStamps();

} // namespace painting
