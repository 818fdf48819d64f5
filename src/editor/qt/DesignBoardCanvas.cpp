#include "editor/qt/DesignBoardCanvas.h"

#include <QBrush>
#include <QCursor>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "editor/qt/CustomGraphicsView.h"
#include "editor/qt/LostReleaseGuard.h"
#include "editor/qt/ThemeColor.h"

DesignBoardCanvas::DesignBoardCanvas(AssetManager& manager, double mPx)
    : QWidget(nullptr), manager(manager), mPx(mPx), scene(new QGraphicsScene(this)),
      view(new CustomGraphicsView(scene, this)) {
    scene->setSceneRect(-100000.0, -100000.0, 200000.0, 200000.0);
    scene->setBackgroundBrush(QBrush(themeColor(manager, "circuit_background"), Qt::SolidPattern));
    view->setController(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    new LostReleaseGuard(view->viewport(), this);
}

DesignBoardCanvas::~DesignBoardCanvas() {
    // The view outlives this part of the object while Qt tears the children down; nothing may reach us from it.
    view->setController(nullptr);
    // Nor may the scene's items reach the view as they go: each would add its area to the view's update region, which
    // grows with every item, and taking down a large circuit's board took seconds.
    view->setScene(nullptr);
}

Position<double> DesignBoardCanvas::getCursorPosition() {
    const QPointF scenePoint = view->mapToScene(view->viewport()->mapFromGlobal(QCursor::pos()));
    return {scenePoint.x() / mPx, scenePoint.y() / mPx};
}

double DesignBoardCanvas::getZoom() {
    return view->getZoom();
}

void DesignBoardCanvas::centerAt(double x, double y, double zoom) {
    // A zoom worked out from a view that is not laid out yet can be 0, infinite or not a number: keep the current
    // zoom then rather than take its logarithm.
    if (std::isfinite(zoom) && zoom > 0.0) {
        const double steps = std::trunc(std::log(zoom) / std::log(view->getZoomBase()));
        view->setZoomSteps(static_cast<int>(steps));
    }
    if (std::isfinite(x) && std::isfinite(y)) {
        view->centerOn(std::trunc(x * mPx), std::trunc(y * mPx));
    }
}

void DesignBoardCanvas::drawRectangle(Position<double> a, Position<double> b) {
    const QRectF rectangle(QPointF(std::min(a.x, b.x) * mPx, std::min(a.y, b.y) * mPx),
                           QPointF(std::max(a.x, b.x) * mPx, std::max(a.y, b.y) * mPx));
    QPen pen(themeColor(manager, "circuit_highlight"), 2.0);
    pen.setCosmetic(true);
    if (rubberBand == nullptr) {
        rubberBand = new QGraphicsRectItem(rectangle);
        rubberBand->setBrush(Qt::NoBrush);
        scene->addItem(rubberBand);
    } else {
        rubberBand->setRect(rectangle);
    }
    rubberBand->setPen(pen);
}

void DesignBoardCanvas::clearRectangle() {
    if (rubberBand == nullptr) {
        return;
    }
    scene->removeItem(rubberBand);
    delete rubberBand;
    rubberBand = nullptr;
}

BoardDimensions DesignBoardCanvas::getDimensions() {
    return {view->viewport()->width() / mPx, view->viewport()->height() / mPx};
}

void DesignBoardCanvas::setPlaceCursor() {
    view->viewport()->setCursor(Qt::CrossCursor);
}

void DesignBoardCanvas::setNormalCursor() {
    view->viewport()->setCursor(Qt::ArrowCursor);
}
