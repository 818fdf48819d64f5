/*
 * Puts a title and a separator line at the top of a tab page. TabPage supplies the scroll area,
 * page and column, and the members keep pointers to them so that derived tabs can add rows below
 * the line.
 */
#include "widgets/qt/tabs/QtTitledTab.h"

#include "ui/AssetManager.h"
#include "widgets/qt/tabs/TabPage.h"

QtTitledTab::QtTitledTab(AssetManager* manager, const std::string& title) {
    const TabPage frame(*manager);
    page = frame.page;
    pageLayout = frame.pageLayout;
    scrollArea = frame.scrollArea;
    contentLayout = frame.columnLayout;

    const int mPx = manager->getmPx();
    contentLayout->setContentsMargins(4 * mPx, 0, 0, 0);

    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "text";
    look->font = "title";
    look->width = 0.0f;
    look->paddingTop = 3.0f;
    look->paddingRight = 3.0f;
    // The parameter hides the member of the same name, hence this->.
    this->title = std::make_unique<QtTextButtonWidget>(title, std::move(look), manager);
    separator = std::make_unique<QtSeparatorWidget>(manager);

    pageLayout->addWidget(frame.column);
    // Takes the page's spare width, which keeps the column at the left.
    pageLayout->addStretch();
    contentLayout->addWidget(static_cast<QWidget*>(this->title->getShowable()), 0, Qt::AlignLeft);
    // The line spans the column: held to the left, it would shrink to nothing.
    contentLayout->addWidget(static_cast<QWidget*>(separator->getShowable()));
}

QtTitledTab::~QtTitledTab() {
    title.reset();
    separator.reset();
}

void* QtTitledTab::getShowable() {
    return static_cast<QWidget*>(scrollArea);
}
