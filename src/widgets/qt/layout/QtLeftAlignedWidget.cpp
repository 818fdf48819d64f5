/*
 * Holds a widget at the left by letting one stretch after it take up the spare width.
 */
#include "widgets/qt/layout/QtLeftAlignedWidget.h"

#include "widgets/qt/layout/QtHBoxLayoutNM.h"

QtLeftAlignedWidget::QtLeftAlignedWidget(QWidget* child)
    : QWidget(nullptr), layout(new QtHBoxLayoutNM(this)), child(child) {
    layout->addWidget(child);
    layout->addStretch();
}

void* QtLeftAlignedWidget::getShowable() {
    return static_cast<QWidget*>(this);
}
