#include "editor/qt/painters/FrameWidgetPainter.h"

#include <cmath>
#include <limits>

#include "editor/qt/DashboardParts.h"
#include "editor/qt/DesignBoardFrame.h"
#include "editor/qt/ThemeColor.h"

namespace {

// Toward zero to whole pixels; out of the int range (or not a number) gives 0 rather than undefined behaviour.
int wholePixels(double value) {
    if (!std::isfinite(value) || std::abs(value) >= static_cast<double>(std::numeric_limits<int>::max())) {
        return 0;
    }
    return static_cast<int>(value);
}

} // namespace

FrameWidgetPainter::FrameWidgetPainter(DesignBoardFrame* board, AssetManager* assetManager, double mPx)
    : board(board), assetManager(assetManager), mPx(mPx) {}

FrameWidgetPainter::~FrameWidgetPainter() {
    // A frame left on the board must not report to a painter that is gone.
    if (boundary) {
        boundary->setController(nullptr);
    }
}

void FrameWidgetPainter::paint() {
    erase();
    const int width = wholePixels(item->spec.width * mPx);
    const int height = wholePixels(item->spec.height * mPx);
    auto* frame = new FrameWidgetBoundary(nullptr);
    frame->setMouseTracking(true);
    frame->setFixedSize(width, height);
    auto* layer = new QWidget();
    layer->setFixedSize(width, height);
    // The layer lies over the whole frame: without tracking of its own it would swallow the moves that the frame
    // reports while no button is held. It ignores them, so they go on to the frame.
    layer->setMouseTracking(true);
    frame->setParent(board->getScrollArea());
    frame->show();
    frame->setController(this);
    frame->setObjectName("FrameWidgetBoundary");
    boundary = frame;
    content = layer;
    updatePosition();
    unhighlight();
    layer->setParent(frame);
    layer->setStyleSheet("background-color: transparent;");
    layer->move(0, 0);
    layer->show();
}

void FrameWidgetPainter::updatePosition() {
    if (!boundary) {
        return;
    }
    boundary->move(wholePixels((item->x - item->spec.width / 2) * mPx),
                   wholePixels((item->y - item->spec.height / 2) * mPx));
}

void FrameWidgetPainter::setBorder(const std::string& colorText) {
    if (content) {
        content->setStyleSheet(
            QString::fromStdString("border: 2px solid" + colorText + ";background-color: transparent; "));
    }
}

void FrameWidgetPainter::highlight() {
    setBorder(themeColorText(*assetManager, "circuit_highlight"));
    if (boundary) {
        boundary->raise();
    }
}

void FrameWidgetPainter::hoover() {
    setBorder(themeColorText(*assetManager, "circuit_hoover"));
}

void FrameWidgetPainter::unhighlight() {
    if (content) {
        content->setStyleSheet("border: 2px solid transparent; background-color: transparent; ");
    }
}

void FrameWidgetPainter::erase() {
    if (boundary) {
        boundary->setController(nullptr);
        delete boundary.data();
    }
    boundary = nullptr;
    content = nullptr;
}

void FrameWidgetPainter::receiveEvent(FrameWidgetBoundary*, WidgetEvent event) {
    if (event == WidgetEvent::Move) {
        board->onEvent(BoardEvent{BoardEventType::Move, board->getCursorPosition(), 0.0});
    }
    onEvent(this, event);
}
