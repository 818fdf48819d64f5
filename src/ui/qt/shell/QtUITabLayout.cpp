/*
 * Shows one page at a time in a single column, beginning with a placeholder label. Switching swaps
 * the widget in the column and deletes neither page.
 */
#include "ui/qt/shell/QtUITabLayout.h"

#include <QLabel>

#include "ui/qt/layout/QtVBoxLayoutNM.h"
#include "ui/qt/widgets/QtPlainLabel.h"

QtUITabLayout::QtUITabLayout() : area(new QWidget(nullptr)), column(new QtVBoxLayoutNM(area)) {
    auto* placeholder = new QtPlainLabel("Tab Layout!");
    column->addWidget(placeholder);
    current = placeholder;
}

QtUITabLayout::~QtUITabLayout() {
    // Null once a parent (the main layout) has taken the area and deleted it.
    delete area.data();
}

void* QtUITabLayout::getShowable() {
    return static_cast<QWidget*>(area);
}

void QtUITabLayout::setTab(UIShowable& tab) {
    if (current != nullptr) {
        current->hide();
        // This takes the page out of the layout only: it stays a hidden child of the area, so the
        // same page can be set again later.
        column->removeWidget(current);
    }
    auto* widget = static_cast<QWidget*>(tab.getShowable());
    current = widget;
    column->addWidget(widget);
    widget->show();
    widget->setFocus(Qt::OtherFocusReason);
}
