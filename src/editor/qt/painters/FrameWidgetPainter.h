#pragma once

#include <QPointer>
#include <QWidget>

#include "editor/EventPublishers.h"
#include "editor/WidgetPainter.h"
#include "editor/qt/FrameWidgetBoundary.h"

class AssetManager;
class DesignBoardFrame;

// The base of every dashboard painter: a frame on the dashboard board, centred on the item's position and of the
// item's size, with a transparent content layer on which the selected and hover borders are drawn. Input on the
// frame goes to the widget; a move over it also reaches the board's receiver as a board move, so the editing mode
// keeps following the pointer. Dashboard painters begin their paint() with this one and then place their preview
// inside `boundary`.
//
// The frame is a child of the board's scroll area: erase() deletes it, and the board takes it along when it goes.
// A painter destroyed without erase() leaves the frame on the board, no longer reporting to anyone.
class FrameWidgetPainter : public WidgetPainter, public WidgetEventsController<FrameWidgetBoundary*> {
public:
    FrameWidgetPainter(DesignBoardFrame* board, AssetManager* assetManager, double mPx);
    FrameWidgetPainter(DesignBoardFrame& board, AssetManager& assetManager, double mPx)
        : FrameWidgetPainter(&board, &assetManager, mPx) {}
    ~FrameWidgetPainter() override;

    FrameWidgetPainter(const FrameWidgetPainter&) = delete;
    FrameWidgetPainter& operator=(const FrameWidgetPainter&) = delete;

    // A new frame and content layer, replacing the previous ones and everything inside them.
    void paint() override;
    // The frame's top-left corner so that the item's position is its centre, truncated to whole pixels.
    void updatePosition() override;
    // A new size takes effect through paint().
    void updateSize() override {}
    // The border in the selection colour, the frame raised above the others.
    void highlight() override;
    void unhighlight() override;
    // The border in the hover colour.
    void hoover() override;
    void setHint() override {}
    void removeHint() override {}
    void erase() override;

    void receiveEvent(FrameWidgetBoundary* source, WidgetEvent event) override;

    FrameWidgetBoundary* getBoundary() const { return boundary; }
    QWidget* getContent() const { return content; }

protected:
    QPointer<FrameWidgetBoundary> boundary;
    QPointer<QWidget> content;
    DesignBoardFrame* board;
    AssetManager* assetManager;
    double mPx;

private:
    void setBorder(const std::string& colorText);
};
