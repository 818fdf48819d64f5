/*
 * Puts two hidden orange lines into the scene at construction and keeps plain pointers to them, as
 * addItem gives the scene ownership.
 */
#include "editor/qt/painters/WireHintPainter.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QPen>

#include "editor/qt/painters/PainterTheme.h"

namespace {

QGraphicsLineItem* hiddenLeg(QGraphicsScene* board, const QPen& pen) {
    auto* leg = new QGraphicsLineItem(0, 0, 100, 100);
    leg->setPen(pen);
    board->addItem(leg);
    leg->hide();
    return leg;
}

} // namespace

WireHintPainter::WireHintPainter(QGraphicsScene* board, const AssetManager& assetManager)
    : board(board), mPx(assetManager.getmPx()),
      firstPen(std::make_unique<QPen>(painting::roundPen(QColor("orange"), 1))),
      secondPen(std::make_unique<QPen>(painting::roundPen(QColor("orange"), 1))) {
    firstLine = hiddenLeg(board, *firstPen);
    secondLine = hiddenLeg(board, *secondPen);
}

// Defined here because unique_ptr needs the complete QPen, which the header only declares.
WireHintPainter::~WireHintPainter() = default;
