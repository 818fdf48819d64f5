#pragma once

#include <QHBoxLayout>
#include <QPointer>
#include <QWidget>

#include "ui/widgets/Widget.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"

class QtToolBarItem;

// The strip of buttons above a design board: a group at the left end, one centred in the space between the end
// groups, and one at the right end. The bar only places its items' widgets; the items belong to whoever made them.
class QtToolBar : public Widget {
public:
    QtToolBar();
    // Deletes the bar widget only if no parent ever took it; otherwise it goes with its parent.
    ~QtToolBar() override;

    QtToolBar(const QtToolBar&) = delete;
    QtToolBar& operator=(const QtToolBar&) = delete;

    // The bar widget, as a QWidget*; null once its Qt parent has destroyed it.
    void* getShowable() override;

    // Each appends the item's widget to the end of its group.
    void addToLeft(QtToolBarItem& item);
    void addToCenter(QtToolBarItem& item);
    void addToRight(QtToolBarItem& item);

    QPointer<QWidget> bar;
    QPointer<QHBoxLayout> mainLayout;
    QPointer<QtHBoxLayoutNM> leftGroup;
    QPointer<QtHBoxLayoutNM> centerGroup;
    QPointer<QtHBoxLayoutNM> rightGroup;

private:
    static void append(QtHBoxLayoutNM* group, QtToolBarItem& item);
};
