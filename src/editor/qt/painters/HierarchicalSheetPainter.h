#pragma once

#include <QGraphicsPolygonItem>
#include <QString>

#include <functional>

#include "editor/qt/painters/CanvasWidgetPainter.h"

// Draws a hierarchical sheet, a box standing for another circuit of the project: its outline with a folded corner,
// a stub and a name for each pin, the circuit's name as its title ("No Circuit..." when none is chosen), and the
// corner itself, a clickable triangle that raises the widget event Special, the request to open that circuit.
// The title, the pin names and the corner stand in the box's unturned place whatever the orientation.
class HierarchicalSheetPainter : public CanvasWidgetPainter {
public:
    // The folded corner: filled with the hover colour while the cursor is over it. A press (any button) runs
    // `onClick` and stays unaccepted, so the sheet's hit area below reports its own press after it.
    class HoverablePolygonItem : public QGraphicsPolygonItem {
    public:
        HoverablePolygonItem(QString hoverColor, QString lineColor);
        ~HoverablePolygonItem() override = default;

        QString hoverColor;
        QString lineColor;
        std::function<void()> onClick;

    protected:
        void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
        void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
        void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    };

    using CanvasWidgetPainter::CanvasWidgetPainter;
    ~HierarchicalSheetPainter() override = default;

    void paint() override;
    void erase() override;
    // Replaces the item's drawing texts: the title, then the pin names.
    void updateSpecTexts();
    // Replaces the corner item.
    void paintCorner();

    HoverablePolygonItem* getCorner() const { return corner; }

private:
    HoverablePolygonItem* corner = nullptr;
};
