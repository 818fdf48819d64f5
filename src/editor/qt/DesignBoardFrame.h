#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "editor/DesignBoard.h"

class AssetManager;
class CustoFrameView;
class ResizeMarker;
class ScrollableWhiteboard;

// The dashboard board: a scroll area over a plain canvas, with the dashboard widgets' frames, eight resize markers
// and the rubber band as further children of the scroll area above the canvas. It does not zoom; one design unit is
// mPx pixels. The canvas's and the markers' events come here and go on unchanged to the board's receiver. A release
// that another window took is made up at the next move (see LostReleaseGuard).
class DesignBoardFrame : public QWidget, public BoardEventsController, public DesignBoard {
public:
    DesignBoardFrame(AssetManager& manager, double mPx);
    ~DesignBoardFrame() override;

    DesignBoardFrame(const DesignBoardFrame&) = delete;
    DesignBoardFrame& operator=(const DesignBoardFrame&) = delete;

    void* getShowable() override { return static_cast<QWidget*>(this); }
    Position<double> getCursorPosition() override;
    double getZoom() override { return 1.0; }
    void centerAt(double, double, double) override {}
    void drawRectangle(Position<double> a, Position<double> b) override;
    void clearRectangle() override;
    void showResizeMarkers(Position<double> centre, double width, double height) override;
    void hideResizeMarkers() override;
    BoardDimensions getDimensions() override;
    void setPlaceCursor() override;
    void setNormalCursor() override;

    // From the canvas and the markers: published unchanged.
    void receiveEvent(BoardEvent event) override { onEvent(event); }

    // Where the dashboard widgets' frames go.
    ScrollableWhiteboard* getScrollArea() const { return scrollArea; }
    CustoFrameView* getCanvas() const { return canvas; }
    // In creation order: top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
    const std::vector<ResizeMarker*>& getResizeMarkers() const { return markers; }
    // The rubber band while one is shown, else null.
    QLabel* getRubberBand() const { return rubberBand; }
    double getmPx() const { return mPx; }

private:
    void drawResizeMarkers();

    AssetManager& manager;
    double mPx;
    ScrollableWhiteboard* scrollArea;
    CustoFrameView* canvas;
    QPointer<QLabel> rubberBand;
    std::vector<ResizeMarker*> markers;
};
