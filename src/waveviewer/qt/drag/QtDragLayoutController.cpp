/*
 * Carries a lane's picture along with the cursor and moves the lane through the layout to match.
 * The calls must come as press, any number of drags, then release: press prepares the hidden
 * picture, and without one drag does nothing.
 */
#include "waveviewer/qt/drag/QtDragLayoutController.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <utility>

QtDragLayoutController::QtDragLayoutController(QVBoxLayout* lanesLayout, QString colour)
    : layout(lanesLayout), frameColor(std::move(colour)) {}

QtDragLayoutController::~QtDragLayoutController() {
    frameColor.clear();
}

void QtDragLayoutController::press(QtDragOrderable* lane) {
    dragging = false;
    auto* w = lane != nullptr ? static_cast<QWidget*>(lane->getShowable()) : nullptr;
    if (w == nullptr || !layout || layout->parentWidget() == nullptr) {
        return;
    }
    // Rendered at the press, before the first drag covers the lane; later the picture would show
    // the placeholder.
    QPixmap picture(w->size());
    w->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    delete floatingFrame.data();
    auto* frame = new QFrame(layout->parentWidget());
    frame->setFixedSize(w->size());
    frame->setStyleSheet("background: " + frameColor + ";");
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    auto* label = new QtPlainLabel();
    label->setPixmap(picture);
    frameLayout->addWidget(label);
    frame->hide();
    floatingFrame = frame;
}

void QtDragLayoutController::drag(QtDragOrderable* lane, QPoint global) {
    auto* w = lane != nullptr ? static_cast<QWidget*>(lane->getShowable()) : nullptr;
    if (w == nullptr || !layout || !floatingFrame || layout->parentWidget() == nullptr) {
        return;
    }
    QWidget* parent = layout->parentWidget();
    if (!dragging) {
        floatingFrame->show();
        floatingFrame->raise();
        lane->showEmptyPlaceholder();
        dragging = true;
        // With the cursor at y 300 and the lane at y 80 in its parent, the offset is 220, so a
        // cursor at 310 puts the picture at 90.
        grabOffset = global - (w->mapToGlobal(QPoint(0, 0)) - parent->mapToGlobal(QPoint(0, 0)));
    }
    floatingFrame->move(global - grabOffset);

    int index = -1;
    for (int i = 0; i < layout->count(); ++i) {
        if (layout->itemAt(i)->widget() == w) {
            index = i;
            break;
        }
    }
    const int top = floatingFrame->mapToGlobal(QPoint(0, 0)).y();
    const int bottom = floatingFrame->mapToGlobal(QPoint(0, floatingFrame->height())).y();
    for (int j = 0; j < layout->count() - 1; ++j) {
        QWidget* other = layout->itemAt(j)->widget();
        if (other == nullptr) {
            continue;
        }
        const int mid = other->mapToGlobal(QPoint(0, 0)).y() + other->height() / 2;
        // Upwards, the first match is the highest lane passed, so several places can be skipped at
        // once; downwards, it is the next lane below.
        if ((j < index && top < mid) || (j > index && mid < bottom)) {
            // Removal shifts later lanes up, so index j lands behind the lane passed: dragging A
            // past B in A, B, C gives B, A, C.
            layout->removeWidget(w);
            layout->insertWidget(j, w);
            return;
        }
    }
}

void QtDragLayoutController::release(QtDragOrderable* lane) {
    dragging = false;
    if (floatingFrame) {
        floatingFrame->hide();
    }
    if (lane != nullptr) {
        lane->hideEmptyPlaceholder();
    }
}
