/*
 * Keeps a widget in the middle of a row by putting an equal stretch on either side of it.
 */
#include "ui/qt/layout/QtCenteredWidget.h"

#include "ui/qt/layout/QtHBoxLayoutNM.h"

QtCenteredWidget::QtCenteredWidget(QWidget* widget)
    : QWidget(nullptr), layout(new QtHBoxLayoutNM(this)), centered(widget) {
    layout->addStretch();
    layout->addWidget(centered);
    layout->addStretch();
}

void* QtCenteredWidget::getShowable() {
    return static_cast<QWidget*>(this);
}
