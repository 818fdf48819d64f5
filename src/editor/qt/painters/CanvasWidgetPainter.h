#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/WidgetPainter.h"
#include "editor/qt/WidgetBoundary.h"
#include "model/items/DesignItem.h"
#include "ui/AssetManager.h"

class QBrush;
class QGraphicsLineItem;
class QGraphicsPathItem;
class QGraphicsScene;
class QPen;

// Draws one circuit item on the schematic board's scene: its kind's lines, circles, arcs and texts in design units,
// scaled by mPx and turned by the item's orientation, its name above and, when asked for, its value below, all
// children of one WidgetBoundary, the widget's hit area. The painter is the boundary's receiver and hands every
// boundary event on to its own receiver, the widget. The other schematic painters replace single steps.
//
// The scene owns every item made here; the painter deletes them itself when it repaints and in erase(). Destroying a
// painter that was never erased leaves its drawing in the scene, no longer connected to the painter.
class CanvasWidgetPainter : public WidgetPainter, public WidgetEventsController<WidgetBoundary*> {
public:
    CanvasWidgetPainter(QGraphicsScene& board, AssetManager& assetManager, double mPx);
    ~CanvasWidgetPainter() override;

    CanvasWidgetPainter(const CanvasWidgetPainter&) = delete;
    CanvasWidgetPainter& operator=(const CanvasWidgetPainter&) = delete;

    void paint() override;
    void updatePosition() override;
    // Schematic items take their size when the boundary is painted.
    void updateSize() override {}
    void highlight() override;
    void unhighlight() override;
    void hoover() override;
    void setHint() override;
    void removeHint() override;
    void erase() override;
    // The boundary and every shape under it, texts and name included, as the scene bounds them; none once erased.
    std::optional<PlacedBox> drawnBox() const override;

    virtual void createBoundary();
    virtual void paintBoundary();
    // The "Name" attribute (added empty when absent).
    virtual std::string getName();
    virtual void paintName();
    // The attribute under the kind's value-field key (added empty when absent).
    virtual std::string getValue();
    virtual void paintValue();
    virtual void paintTexts();

    // Every event of the hit area goes on to the widget as coming from this painter.
    void receiveEvent(WidgetBoundary* source, WidgetEvent event) override;

    void paintLines();
    void paintCircles();

    // What the last paint made, for the board's owner and for inspection.
    WidgetBoundary* getBoundary() const { return boundary; }
    const std::vector<QGraphicsLineItem*>& getLineItems() const { return lineItems; }
    const std::vector<QGraphicsPathItem*>& getArcItems() const { return arcItems; }
    const std::vector<QGraphicsPathItem*>& getTextItems() const { return textItems; }
    QGraphicsPathItem* getNameItem() const { return nameItem; }
    QGraphicsPathItem* getValueItem() const { return valueItem; }
    double getmPx() const { return mPx; }

protected:
    // A new transparent boundary pen of width 4 on the boundary, with the rectangle when one is given (else the
    // rectangle stays), and this painter as the boundary's receiver.
    void resetBoundary(std::optional<QRectF> rectangle);
    // The boundary pen and the line pen set in place, each on its items.
    void setBoundaryPen(const std::string& colorName, double width);
    void setLinePen(const std::string& colorName, double width);
    // A glyph path of the text, child of the boundary, in the text pen and brush of that colour.
    QGraphicsPathItem* makeTextItem(const std::string& text, const std::string& colorName);
    // Replaces a label item (the name or the value) with a new one of the text at that place.
    void replaceLabel(QGraphicsPathItem*& label, const std::string& text, QPointF at);
    void deleteLabel(QGraphicsPathItem*& label);

    QGraphicsScene& board;
    AssetManager& assetManager;
    double mPx;
    WidgetBoundary* boundary = nullptr;
    std::vector<QGraphicsLineItem*> lineItems;
    std::vector<QGraphicsPathItem*> arcItems;
    std::vector<QGraphicsPathItem*> textItems;
    QGraphicsPathItem* nameItem = nullptr;
    QGraphicsPathItem* valueItem = nullptr;
    std::unique_ptr<QPen> boundaryPen;
    std::unique_ptr<QPen> strokePen;
    std::unique_ptr<QBrush> textBrush;

private:
    // Whether the scene, and with it every item made here, still exists.
    QPointer<QGraphicsScene> sceneAlive;
};
