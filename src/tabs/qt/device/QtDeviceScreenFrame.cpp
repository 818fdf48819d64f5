/*
 * Builds the widget tree of a device screen under one root, so that deleting the root takes the
 * bar, the view holder and their layouts along, while the separator object is owned apart.
 */
#include "tabs/qt/device/QtDeviceScreenFrame.h"

#include "ui/AssetManager.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/widgets/QtSeparatorWidget.h"

QtDeviceScreenFrame::QtDeviceScreenFrame(AssetManager& assets, QBoxLayout::Direction viewDirection) {
    root = new QWidget(nullptr);
    rootLayout = new QtVBoxLayoutNM(root);
    topBar = new QWidget(root);
    topBarLayout = new QtHBoxLayoutNM(topBar);
    separator = std::make_unique<QtSeparatorWidget>(&assets);
    viewHolder = new QWidget(root);
    if (viewDirection == QBoxLayout::LeftToRight || viewDirection == QBoxLayout::RightToLeft) {
        viewHolderLayout = new QtHBoxLayoutNM(viewHolder);
    } else {
        viewHolderLayout = new QtVBoxLayoutNM(viewHolder);
    }
    // The branch above settles only the axis; this also applies a reversed order, as RightToLeft
    // first gets a plain horizontal layout.
    viewHolderLayout->setDirection(viewDirection);
    topBarLayout->setContentsMargins(0, assets.getmPx(), 0, assets.getmPx());

    root->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    viewHolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    rootLayout->addWidget(topBar);
    rootLayout->addWidget(static_cast<QWidget*>(separator->getShowable()));
    rootLayout->addWidget(viewHolder);
}

QtDeviceScreenFrame::~QtDeviceScreenFrame() {
    // Goes before the root is deleted; the root pointer reads null if a parent has deleted it
    // already.
    separator.reset();
    delete root.data();
}
