/*
 * Builds and places the graphics items of the cursors and flags. setPos turns a time into a scene
 * x and keeps it, and getX turns that x back into a time. The groups are made with plain new, and
 * getShowable hands them out for a scene to own. Highlighting swaps the line's pen and, for a
 * hinted cursor, shows the dot and hint, while a flag changes its look through paintNormal and
 * paintHeld instead.
 */
#include "waveviewer/qt/cursors/LaneCursors.h"

#include "waveviewer/qt/ThemeLookup.h"

void QtClickableGraphicsGroup::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (callback) {
        callback();
    }
    event->accept();
}

namespace wave_viewer {

namespace {

QPen makePen(AssetManager* manager, const char* colour, int width, bool cosmetic) {
    QPen pen(theme::colour(manager, colour));
    pen.setWidth(width);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    pen.setCosmetic(cosmetic);
    return pen;
}

} // namespace

// Takes the time back out of x with the axis as it is now: x 300 at scale 100 and min 2 gives 300
// / 100 + 2 = 5. After a change of scale or min, setPos has to run again, or the same x reads as
// another time.
double Overlay::timeOf(const AxisAdapter* axis) const {
    if (axis == nullptr) {
        return x;
    }
    return axis->inverted ? -(x / axis->scale) : x / axis->scale + axis->min;
}

LaneCursor::LaneCursor(AssetManager* manager, AxisAdapter* axis)
    : highlightPen(makePen(manager, "wave_studio_cursor_highlight", 2, true)),
      pen(makePen(manager, "wave_studio_cursor", 1, true)), line(new QGraphicsLineItem(0, -1000000, 0, 1000000)),
      group(new QGraphicsItemGroup()), assetManager(manager), xAxis(axis) {
    line->setPen(pen);
    // The line's length thus counts in view pixels, so it runs a million pixels each way at any
    // zoom.
    line->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    group->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    group->addToGroup(line);
}

// Callers get the QGraphicsItem* as a void* and must cast it back to exactly that type.
void* LaneCursor::getShowable() {
    return static_cast<QGraphicsItem*>(group);
}

void LaneCursor::highlight() {
    line->setPen(highlightPen);
}

void LaneCursor::unhighlight() {
    line->setPen(pen);
}

void LaneCursor::show() {
    group->setVisible(true);
}

void LaneCursor::hide() {
    group->setVisible(false);
}

void LaneCursor::setPos(double time, double newY) {
    x = xAxis != nullptr ? xAxis->toPixel(time) : time;
    y = newY;
    group->setPos(x, y);
}

double LaneCursor::getX() {
    return timeOf(xAxis);
}

void LaneCursor::addToGroup(QGraphicsItem* item) {
    group->addToGroup(item);
}

HintedLaneCursor::HintedLaneCursor(AssetManager* manager, AxisAdapter* axis)
    : LaneCursor(manager, axis), dotPen(makePen(manager, "wave_studio_cursor", 1, true)),
      hintPen(theme::colour(manager, "wave_studio_hint_background")),
      dotBrush(theme::colour(manager, "wave_studio_cursor"), Qt::SolidPattern),
      hintBrush(theme::colour(manager, "wave_studio_hint_background"), Qt::SolidPattern),
      dot(new QGraphicsEllipseItem(-3, -3, 6, 6)), hintText(nullptr), hintBox(nullptr),
      hintGroup(new QGraphicsItemGroup()) {
    highlightPen = makePen(manager, "wave_studio_cursor", 2, false);
    hintPen.setWidth(6);
    hintPen.setCosmetic(true);
    hintPen.setJoinStyle(Qt::RoundJoin);
    hintPen.setCapStyle(Qt::RoundCap);
    dot->setPen(dotPen);
    dot->setBrush(dotBrush);
    dot->setFlag(QGraphicsItem::ItemIgnoresTransformations);

    // The box comes first, as the text is its child: it moves and hides with the box and is placed
    // in the box's coordinates.
    hintBox = new QGraphicsRectItem();
    hintText = new QGraphicsTextItem(hintBox);
    hintText->setFont(theme::font(manager, "wave_hint"));
    hintText->setDefaultTextColor(theme::colour(manager, "wave_studio_hint_text"));
    // A placeholder that gives the box a size; setLaneCursorYHint sets the real text and fits the
    // box again.
    hintText->setPlainText("Hello");
    hintText->setPos(6, -12);
    hintBox->setRect(6, -9, hintText->boundingRect().width(), 18);
    hintBox->setPen(hintPen);
    hintBox->setBrush(hintBrush);
    hintBox->setFlag(QGraphicsItem::ItemIgnoresTransformations);

    hintGroup->addToGroup(dot);
    hintGroup->addToGroup(hintBox);
    hintGroup->setZValue(1);
    group->addToGroup(hintGroup);
    group->setZValue(1);
}

void HintedLaneCursor::highlight() {
    line->setPen(highlightPen);
    hintGroup->setVisible(true);
}

// Hides the hint, which the constructor leaves visible; showing the whole cursor afterwards does
// not bring it back.
void HintedLaneCursor::unhighlight() {
    line->setPen(pen);
    hintGroup->setVisible(false);
}

// The pole stands at x 0, the flag's time, and the box hangs off it: from -12 to 0 for a left
// flag, from 0 to 12 for a right one, so that two flags at the same time show both boxes.
FlagLaneCursor::FlagLaneCursor(AssetManager* manager, AxisAdapter* axis, Side side)
    : pen(makePen(manager, "wave_studio_text", 1, true)),
      brush(theme::colour(manager, "wave_studio_text"), Qt::SolidPattern),
      highlightPen(makePen(manager, "highlight_background", 1, true)),
      highlightBrush(theme::colour(manager, "highlight_background"), Qt::SolidPattern),
      box(new QGraphicsRectItem(side == Side::Left ? -12 : 0, -3, 12, 6)), line(new QGraphicsLineItem(0, 0, 0, 18)),
      group(new QtClickableGraphicsGroup()), assetManager(manager), xAxis(axis) {
    group->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    group->setHandlesChildEvents(false);
    group->addToGroup(box);
    group->addToGroup(line);
    group->setZValue(1);
    paintNormal();
}

void* FlagLaneCursor::getShowable() {
    return static_cast<QGraphicsItem*>(group);
}

void FlagLaneCursor::show() {
    group->setVisible(true);
}

void FlagLaneCursor::hide() {
    group->setVisible(false);
}

void FlagLaneCursor::setPos(double time, double newY) {
    x = xAxis != nullptr ? xAxis->toPixel(time) : time;
    y = newY;
    group->setPos(x, y);
}

double FlagLaneCursor::getX() {
    return timeOf(xAxis);
}

void FlagLaneCursor::addToGroup(QGraphicsItem* item) {
    group->addToGroup(item);
}

void FlagLaneCursor::paintNormal() {
    box->setPen(pen);
    box->setBrush(brush);
    line->setPen(pen);
}

// highlight and unhighlight do nothing on a flag, so the unhighlight that setCursor runs on every
// move leaves this look in place until paintNormal.
void FlagLaneCursor::paintHeld() {
    box->setPen(highlightPen);
    box->setBrush(highlightBrush);
    line->setPen(highlightPen);
}

} // namespace wave_viewer
