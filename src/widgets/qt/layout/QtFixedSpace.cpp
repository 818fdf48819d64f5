/*
 * Makes a blank widget of fixed size; mPx is read once, so a later change would not resize it.
 */
#include "widgets/qt/layout/QtFixedSpace.h"

#include "ui/AssetManager.h"

QtFixedSpace::QtFixedSpace(AssetManager* manager) {
    const int mPx = manager->getmPx();
    space = new QWidget(nullptr);
    space->setFixedHeight(static_cast<int>(mPx * 5.0));
    space->setFixedWidth(mPx);
}

void* QtFixedSpace::getShowable() {
    return static_cast<QWidget*>(space.data());
}
