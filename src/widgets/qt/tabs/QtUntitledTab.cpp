#include "widgets/qt/tabs/QtUntitledTab.h"

#include "widgets/qt/tabs/TabPage.h"

QtUntitledTab::QtUntitledTab(AssetManager* manager) {
    const TabPage frame(*manager);
    page = frame.page;
    pageLayout = frame.pageLayout;
    scrollArea = frame.scrollArea;
    contentLayout = frame.columnLayout;
    // No stretch after the column: it takes the page's full width.
    pageLayout->addWidget(frame.column);
}

void* QtUntitledTab::getShowable() {
    return static_cast<QWidget*>(scrollArea);
}
