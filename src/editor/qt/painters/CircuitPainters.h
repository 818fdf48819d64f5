#pragma once

#include <memory>
#include <string>

#include "editor/qt/painters/CanvasWidgetPainter.h"

// The painter of a circuit item kind, by its exact type name: wires, labels, sheet pins, sheets, blocks and the
// unit's ports have their own; every other kind is drawn by the generic painter.
std::unique_ptr<CanvasWidgetPainter> createCircuitPainter(const std::string& typeName, QGraphicsScene& board,
                                                          AssetManager& assetManager, double mPx);
