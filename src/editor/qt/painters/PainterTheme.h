#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>

#include <string>

#include "editor/qt/ThemeColor.h"
#include "ui/AssetManager.h"

// What every schematic painter draws with: theme colours by name, the schematic text font, glyph outlines and
// round pens.
namespace painting {

// The default application font at point size int(3 mPx), the one font of every schematic text.
QFont schematicFont(double mPx);

// The glyph outlines of a UTF-8 text in the schematic font, the left end of its baseline at the origin.
QPainterPath textPath(const std::string& text, double mPx);

// The horizontal advance of a UTF-8 text in the schematic font, in whole design units (the fraction dropped).
int textUnits(const std::string& text, double mPx);

// A pen with round joins and caps.
QPen roundPen(const QColor& color, double width);

// A number written as printf's "%f" writes it in the C locale, for the painters' trace lines.
std::string fixed(double value);

} // namespace painting
