#pragma once

#include <QWidget>

#include "editor/DesignBoard.h"

class AssetManager;
class CustomGraphicsView;
class QGraphicsRectItem;
class QGraphicsScene;

// The circuit board: a graphics scene shown through a zooming view. Scene pixels are design units times mPx,
// whatever the zoom. The view's events come here and go on unchanged to the board's receiver. A release that another
// window took is made up at the next move (see LostReleaseGuard).
class DesignBoardCanvas : public QWidget, public BoardEventsController, public DesignBoard {
public:
    DesignBoardCanvas(AssetManager& manager, double mPx);
    ~DesignBoardCanvas() override;

    DesignBoardCanvas(const DesignBoardCanvas&) = delete;
    DesignBoardCanvas& operator=(const DesignBoardCanvas&) = delete;

    void* getShowable() override { return static_cast<QWidget*>(this); }
    Position<double> getCursorPosition() override;
    double getZoom() override;
    void centerAt(double x, double y, double zoom) override;
    void drawRectangle(Position<double> a, Position<double> b) override;
    void clearRectangle() override;
    // The circuit board has no resize markers.
    void showResizeMarkers(Position<double>, double, double) override {}
    void hideResizeMarkers() override {}
    BoardDimensions getDimensions() override;
    void setPlaceCursor() override;
    void setNormalCursor() override;

    // From the view: published unchanged.
    void receiveEvent(BoardEvent event) override { onEvent(event); }

    QGraphicsScene* getScene() const { return scene; }
    CustomGraphicsView* getView() const { return view; }
    // The rubber band while one is shown, else null.
    QGraphicsRectItem* getRubberBand() const { return rubberBand; }
    double getmPx() const { return mPx; }

private:
    AssetManager& manager;
    double mPx;
    QGraphicsScene* scene;
    CustomGraphicsView* view;
    QGraphicsRectItem* rubberBand = nullptr;
};
