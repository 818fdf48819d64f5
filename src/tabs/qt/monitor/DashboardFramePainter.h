#pragma once

#include <QPointer>
#include <QWidget>

#include "editor/EventPublishers.h"
#include "editor/qt/FrameWidgetBoundary.h"
#include "model/items/DesignItem.h"

class AssetManager;
class DesignBoardFrame;

// The frame of one dashboard widget on the monitor board, for the dashboard painters: a FrameWidgetBoundary of the
// item's size, centred on the item's position, as a child of the board's scroll area, with a transparent content
// layer over whatever preview a painter puts inside. The frame's input goes on to this painter's receiver (a mouse
// move also to the board, as a board move at the cursor), and the selection and hover states show as a border on
// the content layer.
class DashboardFramePainter : public WidgetEventsPublisher<DashboardFramePainter*>,
                              public WidgetEventsController<FrameWidgetBoundary*> {
public:
    DashboardFramePainter(AssetManager& assetManager, DesignBoardFrame& board, double mPx);
    // Takes the frame off the board if erase has not: nothing must reach a painter that is gone.
    ~DashboardFramePainter() override;

    DashboardFramePainter(const DashboardFramePainter&) = delete;
    DashboardFramePainter& operator=(const DashboardFramePainter&) = delete;

    // Replaces the frame (and everything in it) by a new one for the item.
    virtual void paint();
    // Puts the frame's centre on the item's position.
    virtual void updatePosition();
    // A new size takes effect through paint.
    virtual void updateSize() {}
    virtual void highlight();
    virtual void unhighlight();
    virtual void hoover();
    virtual void setHint() {}
    virtual void removeHint() {}
    // Deletes the frame with everything in it.
    virtual void erase();

    void receiveEvent(FrameWidgetBoundary* source, WidgetEvent event) override;

    // The placed item, set by the graphics before the first paint; not owned.
    DesignItem* item = nullptr;

    FrameWidgetBoundary* frame() const { return boundary.data(); }
    QWidget* contentLayer() const { return content.data(); }

protected:
    AssetManager* assetManager;
    DesignBoardFrame* board;
    double mPx;
    QPointer<FrameWidgetBoundary> boundary;
    QPointer<QWidget> content;
};
