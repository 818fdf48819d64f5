#pragma once

#include <memory>

#include "ui/AssetManager.h"

class QGraphicsLineItem;
class QGraphicsScene;
class QPen;

// The two preview legs of a wire being drawn, from its start to its corner and from the corner on, in orange. They
// are made hidden and stay in the scene for as long as the scene lives; the wire tool moves, shows and hides them.
class WireHintPainter {
public:
    WireHintPainter(QGraphicsScene* board, const AssetManager& assetManager);
    virtual ~WireHintPainter();

    WireHintPainter(const WireHintPainter&) = delete;
    WireHintPainter& operator=(const WireHintPainter&) = delete;

    QGraphicsLineItem* getFirstLine() const { return firstLine; }
    QGraphicsLineItem* getSecondLine() const { return secondLine; }
    double getmPx() const { return mPx; }

private:
    QGraphicsScene* board;
    double mPx;
    QGraphicsLineItem* firstLine;
    QGraphicsLineItem* secondLine;
    std::unique_ptr<QPen> firstPen;
    std::unique_ptr<QPen> secondPen;
};
