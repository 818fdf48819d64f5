/*
 * Centres a widget by giving the spare width in equal parts to a stretch on either side.
 */
#include "widgets/qt/layout/QtCenteredWidget.h"

#include "widgets/qt/layout/QtHBoxLayoutNM.h"

QtCenteredWidget::QtCenteredWidget(QWidget* widget)
    : QWidget(nullptr), layout(new QtHBoxLayoutNM(this)), centered(widget) {
    layout->addStretch();
    layout->addWidget(centered);
    layout->addStretch();
}

void* QtCenteredWidget::getShowable() {
    return static_cast<QWidget*>(this);
}
