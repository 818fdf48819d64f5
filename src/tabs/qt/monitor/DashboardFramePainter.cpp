/*
 * Builds, moves, restyles and removes the frame that stands for one item on the board. A paint
 * drops the old boundary and makes a new one with the content layer as its child. The position and
 * border methods reach these two through guarded pointers, so before the first paint or after an
 * erase they do nothing. Events reported by the boundary come back through receiveEvent and leave
 * again through onEvent.
 */
#include "tabs/qt/monitor/DashboardFramePainter.h"

#include "editor/qt/DashboardParts.h"
#include "editor/qt/DesignBoardFrame.h"
#include "tabs/qt/monitor/DashboardLook.h"

DashboardFramePainter::DashboardFramePainter(AssetManager& assetManager, DesignBoardFrame& board, double mPx)
    : assetManager(&assetManager), board(&board), mPx(mPx) {}

DashboardFramePainter::~DashboardFramePainter() {
    // Inside a destructor the call resolves to this class's erase, so a subclass that overrides it
    // has to do its own clean-up in its own destructor.
    erase();
}

void DashboardFramePainter::paint() {
    erase();
    // Without an item the frame is still built, but 0 by 0 pixels, and updatePosition then leaves
    // it unmoved.
    const int w = item != nullptr ? dashboard::px(item->spec.width, mPx) : 0;
    const int h = item != nullptr ? dashboard::px(item->spec.height, mPx) : 0;

    boundary = new FrameWidgetBoundary(nullptr);
    boundary->setMouseTracking(true);
    boundary->setFixedSize(w, h);
    content = new QWidget(nullptr);
    content->setFixedSize(w, h);

    boundary->setParent(board->getScrollArea());
    boundary->show();
    boundary->setController(this);
    boundary->setObjectName("FrameWidgetBoundary");
    updatePosition();
    unhighlight();

    content->setParent(boundary.data());
    content->setStyleSheet("background-color: transparent;");
    content->move(0, 0);
    content->show();
}

void DashboardFramePainter::updatePosition() {
    if (!boundary || item == nullptr) {
        return;
    }
    // x and y name the centre, so half the size comes off first: x 20 and width 10 give a left
    // edge of 15, which at an mPx of 4 is 60 pixels.
    boundary->move(dashboard::toPixels((item->x - item->spec.width / 2.0) * mPx),
                   dashboard::toPixels((item->y - item->spec.height / 2.0) * mPx));
}

void DashboardFramePainter::highlight() {
    if (!content) {
        return;
    }
    content->setStyleSheet("border: 2px solid" + dashboard::qColourText(*assetManager, "circuit_highlight") +
                           ";background-color: transparent; ");
    // Lifts the frame over its siblings, so that an overlapping frame does not cover the border.
    boundary->raise();
}

void DashboardFramePainter::unhighlight() {
    if (content) {
        content->setStyleSheet("border: 2px solid transparent; background-color: transparent; ");
    }
}

void DashboardFramePainter::hoover() {
    if (content) {
        content->setStyleSheet("border: 2px solid" + dashboard::qColourText(*assetManager, "circuit_hoover") +
                               ";background-color: transparent; ");
    }
}

void DashboardFramePainter::erase() {
    if (boundary) {
        // The controller is cleared first, so that nothing the boundary reports while it is being
        // destroyed comes back here. The delete takes the child content layer along and both
        // guarded pointers turn null, which makes a second erase harmless.
        boundary->setController(nullptr);
        delete boundary.data();
    }
}

void DashboardFramePainter::receiveEvent(FrameWidgetBoundary*, WidgetEvent event) {
    if (event == WidgetEvent::Move) {
        board->onEvent(BoardEvent{BoardEventType::Move, board->getCursorPosition(), 0.0});
    }
    onEvent(this, event);
}
