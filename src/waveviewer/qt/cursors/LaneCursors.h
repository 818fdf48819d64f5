#pragma once

#include <QBrush>
#include <QGraphicsEllipseItem>
#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QPen>

#include <functional>

#include "ui/AssetManager.h"
#include "ui/UIShowable.h"
#include "waveviewer/AxisAdapter.h"

// A graphics group that runs its callback on a press and keeps the press: a press on it never reaches the lane as a
// click.
class QtClickableGraphicsGroup : public QGraphicsItemGroup {
public:
    ~QtClickableGraphicsGroup() override = default;
    std::function<void()> callback;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};

namespace wave_viewer {

// Something drawn over a lane at a time: a cursor or a flag. It keeps its pixel size at every zoom. Its items belong
// to the scene once the showable is added to one.
class Overlay : public UIShowable {
public:
    ~Overlay() override = default;
    virtual void highlight() = 0;
    virtual void unhighlight() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // Moves to a time (through the x axis) and a scene y.
    virtual void setPos(double time, double y) = 0;
    // The overlay's time.
    virtual double getX() = 0;
    virtual double getY() { return y; }
    virtual void addToGroup(QGraphicsItem* item) = 0;

    double x = 0.0; // scene x in pixels
    double y = 0.0;

protected:
    double timeOf(const AxisAdapter* axis) const;
};

// A thin vertical line through the whole lane; thicker when highlighted.
class LaneCursor : public Overlay {
public:
    LaneCursor(AssetManager* manager, AxisAdapter* xAxis);
    ~LaneCursor() override = default;

    // The group, as a QGraphicsItem*.
    void* getShowable() override;
    void highlight() override;
    void unhighlight() override;
    void show() override;
    void hide() override;
    void setPos(double time, double y) override;
    double getX() override;
    void addToGroup(QGraphicsItem* item) override;

    QPen highlightPen;
    QPen pen;
    QGraphicsLineItem* line;
    QGraphicsItemGroup* group;
    AssetManager* assetManager;
    AxisAdapter* xAxis;
};

// A lane cursor that, highlighted, marks the sample with a dot and shows its value in a hint box.
class HintedLaneCursor : public LaneCursor {
public:
    HintedLaneCursor(AssetManager* manager, AxisAdapter* xAxis);
    ~HintedLaneCursor() override = default;

    void highlight() override;
    void unhighlight() override;

    QPen dotPen;
    QPen hintPen;
    QBrush dotBrush;
    QBrush hintBrush;
    QGraphicsEllipseItem* dot;
    QGraphicsTextItem* hintText;
    QGraphicsRectItem* hintBox;
    QGraphicsItemGroup* hintGroup;
};

// A measurement flag on the time lane: a small box on a pole, pointing left or right of its time. Clicking it runs
// the group's callback. Its look is switched by the cursor controller only.
class FlagLaneCursor : public Overlay {
public:
    enum class Side : int { Left = 0, Right = 1 };

    FlagLaneCursor(AssetManager* manager, AxisAdapter* xAxis, Side side);
    ~FlagLaneCursor() override = default;

    void* getShowable() override;
    void highlight() override {}
    void unhighlight() override {}
    void show() override;
    void hide() override;
    void setPos(double time, double y) override;
    double getX() override;
    void addToGroup(QGraphicsItem* item) override;
    // The look of a flag at rest, or of one being carried.
    void paintNormal();
    void paintHeld();

    QPen pen;
    QBrush brush;
    QPen highlightPen;
    QBrush highlightBrush;
    QGraphicsRectItem* box;
    QGraphicsLineItem* line;
    QtClickableGraphicsGroup* group;
    AssetManager* assetManager;
    AxisAdapter* xAxis;
};

} // namespace wave_viewer
