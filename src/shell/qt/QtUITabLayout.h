#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/tabs/TabLayout.h"

class QtVBoxLayoutNM;

// The tab area: shows one tab widget at a time. A tab it leaves is hidden, not deleted, so it keeps its state for
// the user's return; the area owns every tab widget ever shown in it and deletes them with itself.
class QtUITabLayout : public TabLayout {
public:
    QtUITabLayout();
    ~QtUITabLayout() override;

    QtUITabLayout(const QtUITabLayout&) = delete;
    QtUITabLayout& operator=(const QtUITabLayout&) = delete;

    // The tab area, as a QWidget*.
    void* getShowable() override;
    // Shows the tab's widget in place of the current one and gives it the keyboard focus.
    void setTab(UIShowable& tab) override;

    QPointer<QWidget> area;
    QtVBoxLayoutNM* column;
    QPointer<QWidget> current;
};
