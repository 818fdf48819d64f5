/*
 * Picks a painter class by comparing the type name with fixed strings, and passes the same board,
 * assets and scale to whichever it creates. The base constructor already adds an empty boundary to
 * the scene, so the board must exist by then.
 */
#include "editor/qt/painters/CircuitPainters.h"

#include "editor/qt/painters/BlockPainter.h"
#include "editor/qt/painters/FlagPainters.h"
#include "editor/qt/painters/HierarchicalSheetPainter.h"
#include "editor/qt/painters/IOPortPainter.h"
#include "editor/qt/painters/WirePainter.h"

std::unique_ptr<CanvasWidgetPainter> createCircuitPainter(const std::string& typeName, QGraphicsScene& board,
                                                          AssetManager& assetManager, double mPx) {
    if (typeName == "Wire") {
        return std::make_unique<WirePainter>(board, assetManager, mPx);
    }
    if (typeName == "Label") {
        return std::make_unique<LabelPainter>(board, assetManager, mPx);
    }
    if (typeName == "HierarchicalPin") {
        return std::make_unique<HierarchicalPinPainter>(board, assetManager, mPx);
    }
    if (typeName == "HierarchicalSheet") {
        return std::make_unique<HierarchicalSheetPainter>(board, assetManager, mPx);
    }
    // Both block kinds share one painter, which reads the title from "FileName" and does not look
    // at the kind.
    if (typeName == "Block" || typeName == "CBlock") {
        return std::make_unique<BlockPainter>(board, assetManager, mPx);
    }
    if (typeName == "AnalogInput" || typeName == "AnalogOutput" || typeName == "DigitalInput" ||
        typeName == "DigitalOutput") {
        return std::make_unique<IOPortPainter>(board, assetManager, mPx);
    }
    // An unknown or differently capitalised name ends here without an error, so a kind with its
    // own painter needs a branch above.
    return std::make_unique<CanvasWidgetPainter>(board, assetManager, mPx);
}
