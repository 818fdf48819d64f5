/*
 * Writes the box's outline, title and pin names into the item's spec, lets the base class paint,
 * then adds a clickable triangle in one corner. paint() rebuilds the spec's lines and texts each
 * time, so a changed circuit name shows at the next paint. The triangle is a child of boundary and
 * dies with it, so erase() clears the pointer before the base class erases. A press on it travels
 * through onClick to onEvent() as Special.
 */
#include "editor/qt/painters/HierarchicalSheetPainter.h"

#include <QBrush>
#include <QColor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPen>
#include <QPolygonF>

#include <string>
#include <utility>

#include "core/TextShortening.h"
#include "editor/qt/painters/BoxDrawing.h"
#include "editor/qt/painters/PainterTheme.h"

namespace {

// A name without a colour asset gives an empty string.
QString colorText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* asset = manager.getColor(name);
    return asset != nullptr ? QString::fromStdString(asset->getRawStr()) : QString();
}

} // namespace

HierarchicalSheetPainter::HoverablePolygonItem::HoverablePolygonItem(QString hoverColor, QString lineColor)
    : hoverColor(std::move(hoverColor)), lineColor(std::move(lineColor)) {
    setAcceptHoverEvents(true);
    // The parameter of the same name has been moved from; this-> reads the member.
    setPen(QPen(QColor::fromString(this->lineColor)));
    setBrush(QBrush(Qt::transparent));
}

void HierarchicalSheetPainter::HoverablePolygonItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    setBrush(QBrush(QColor::fromString(hoverColor), Qt::SolidPattern));
    event->accept();
}

void HierarchicalSheetPainter::HoverablePolygonItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    setBrush(QBrush(Qt::transparent));
    event->accept();
}

void HierarchicalSheetPainter::HoverablePolygonItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // Neither movable nor selectable: the toolkit leaves the press unaccepted, and the sheet's hit area gets it next.
    QGraphicsPolygonItem::mousePressEvent(event);
    if (onClick) {
        onClick();
    }
}

void HierarchicalSheetPainter::paint() {
    item->spec.lines = painting::boxOutline(item->spec, true);
    updateSpecTexts();
    CanvasWidgetPainter::paint();
    paintCorner();
}

void HierarchicalSheetPainter::erase() {
    corner = nullptr; // a child of the boundary, deleted with it
    CanvasWidgetPainter::erase();
}

void HierarchicalSheetPainter::updateSpecTexts() {
    DesignItemSpec& spec = item->spec;
    spec.texts.clear();
    std::string title = shortenText(item->attributes["HierarchicalSheet"], 20);
    std::string color;
    if (title.empty()) {
        title = "No Circuit...";
        color = "circuit_line_background";
    }
    // Centred in whole units, the halving dropping any remainder: a title 15 units wide starts at
    // x = -7, and in a box 20 high its y is 6 - 10 = -4.
    const int width = painting::textUnits(title, mPx);
    spec.texts.push_back({static_cast<double>(-(width / 2)), 6 - spec.height / 2, 0, title, color});
    painting::appendPinNames(spec, mPx);
}

void HierarchicalSheetPainter::paintCorner() {
    // Deleting the old item also detaches it from its parent, so repainting leaves one corner; on
    // null this does nothing.
    delete corner;
    corner = new HoverablePolygonItem(colorText(assetManager, "highlight"), colorText(assetManager, "circuit_line"));
    // For a box 20 by 30, cw is 8 and ch is 13, which puts the triangle's points at (3, 8), (3,
    // 13) and (8, 8) units.
    const double cw = item->spec.width / 2 - 2;
    const double ch = item->spec.height / 2 - 2;
    // The long side closes the outline's open corner; the short sides fold it inward like a page's turned corner.
    corner->setPolygon(QPolygonF({QPointF((cw - 5) * mPx, (ch - 5) * mPx), QPointF((cw - 5) * mPx, ch * mPx),
                                  QPointF(cw * mPx, (ch - 5) * mPx)}));
    QPen pen(themeColor(assetManager, "circuit_line"), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    corner->setPen(pen);
    corner->setBrush(QBrush(Qt::transparent));
    // Made last, so drawn above the rest of the sheet.
    corner->setParentItem(boundary);
    corner->onClick = [this] { onEvent(this, WidgetEvent::Special); };
}
