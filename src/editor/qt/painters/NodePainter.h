#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>

#include "editor/qt/InteractiveItems.h"
#include "model/items/Position.h"
#include "ui/AssetManager.h"

class QBrush;
class QGraphicsItem;
class QGraphicsScene;
class QPen;

// Marks one pad position of a circuit, where `padCount` pad ends meet: an open red square for one (a pin nothing
// reaches), an invisible square for two, a filled dot in the line colour for three or more (a junction). It also
// carries the hint circle that the wire tool shows on the node it offers as a wire's end, and reports presses and
// releases on that circle to its receiver, the circuit graphics.
//
// The node painter makes its three shapes and deletes them when it is destroyed, taking the marker and a shown hint
// circle off the scene first; shapes in a scene that is already gone went with it.
class NodePainter : public WidgetEventsPublisher<NodePainter*>,
                    public WidgetEventsController<InteractiveRect*>,
                    public WidgetEventsController<InteractiveEllipse*> {
public:
    // Sizes in design units.
    static constexpr double squareSize = 2.0;
    static constexpr double dotSize = 1.0;
    static constexpr double hintSize = 3.0;

    NodePainter(QGraphicsScene* board, const AssetManager* assetManager, Position<double> position,
                std::int32_t padCount);
    ~NodePainter() override;

    NodePainter(const NodePainter&) = delete;
    NodePainter& operator=(const NodePainter&) = delete;

    // Both shapes' events go on to the receiver as coming from this node.
    void receiveEvent(InteractiveRect* source, WidgetEvent event) override;
    void receiveEvent(InteractiveEllipse* source, WidgetEvent event) override;

    // Puts the hint circle, in the highlight colour, on the scene at the node; taken off again by hideHint().
    void showHint();
    void hideHint();
    bool isHintShown() const { return hintShown; }

    Position<double> getPosition() const { return position; }
    std::int32_t getPadCount() const { return padCount; }
    // The shape on the scene for the pad count: the square for one or two pads, else the dot.
    QGraphicsItem* getMarker() const;
    InteractiveRect* getSquare() const { return square; }
    InteractiveEllipse* getDot() const { return dot; }
    InteractiveEllipse* getHintCircle() const { return hintCircle; }

private:
    QGraphicsScene* board;
    const AssetManager* assetManager;
    Position<double> position;
    std::int32_t padCount;
    double mPx;
    InteractiveRect* square;
    InteractiveEllipse* dot;
    InteractiveEllipse* hintCircle;
    bool hintShown = false;
    std::unique_ptr<QPen> markerPen;
    std::unique_ptr<QBrush> markerBrush;
    QPointer<QGraphicsScene> sceneAlive;
};
