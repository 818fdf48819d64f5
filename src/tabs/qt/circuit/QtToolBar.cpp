/*
 * Lays out a bar widget with three button groups separated by spacers. The add methods all go
 * through append, which puts an item's widget at the end of one group's layout.
 */
#include "tabs/qt/circuit/QtToolBar.h"

#include <QSizePolicy>
#include <QSpacerItem>

#include "tabs/qt/circuit/QtToolBarItem.h"

QtToolBar::QtToolBar() {
    bar = new QWidget(nullptr);
    bar->setObjectName("q_main_w");
    // The selector names the bar, so the background and border do not spread to the buttons inside
    // it.
    bar->setStyleSheet("#q_main_w {    background-color: #ffffff;    border-bottom: 1px solid gray;}");

    mainLayout = new QHBoxLayout(nullptr);
    leftGroup = new QtHBoxLayoutNM(nullptr);
    centerGroup = new QtHBoxLayoutNM(nullptr);
    rightGroup = new QtHBoxLayoutNM(nullptr);

    // The two expanding spacers share out the room beside the centre group, which keeps it in the middle of the
    // space between the end groups.
    mainLayout->addLayout(leftGroup);
    mainLayout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mainLayout->addLayout(centerGroup);
    // Index 2 is the centre group, after the left group (0) and the first spacer (1); inserting
    // anything before it shifts this number.
    mainLayout->setStretch(2, 1);
    mainLayout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mainLayout->addLayout(rightGroup);

    leftGroup->setAlignment(Qt::AlignLeft);
    centerGroup->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    rightGroup->setAlignment(Qt::AlignRight);

    bar->setLayout(mainLayout);
}

QtToolBar::~QtToolBar() {
    // The pointer is already null if a Qt parent has destroyed the bar.
    if (bar && bar->parent() == nullptr) {
        delete bar.data();
    }
}

void* QtToolBar::getShowable() {
    return static_cast<QWidget*>(bar.data());
}

void QtToolBar::addToLeft(QtToolBarItem& item) {
    append(leftGroup, item);
}

void QtToolBar::addToCenter(QtToolBarItem& item) {
    append(centerGroup, item);
}

void QtToolBar::addToRight(QtToolBarItem& item) {
    append(rightGroup, item);
}

void QtToolBar::append(QtHBoxLayoutNM* group, QtToolBarItem& item) {
    auto* widget = static_cast<QWidget*>(item.getShowable());
    if (group != nullptr && widget != nullptr) {
        // Adding the widget to a layout installed on the bar also makes the bar its Qt parent.
        group->addWidget(widget);
    }
}
