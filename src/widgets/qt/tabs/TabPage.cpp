/*
 * Assembles the widgets both tab frames start from: the page goes into the scroll area, and the
 * column becomes a child of the page. The column is not added to pageLayout here, so nothing sizes
 * it yet.
 */
#include "widgets/qt/tabs/TabPage.h"

#include <QScrollBar>

#include <string>

#include "ui/AssetManager.h"

TabPage::TabPage(const AssetManager& manager) {
    page = new QWidget(nullptr);
    pageLayout = new QtHBoxLayoutNM(nullptr);
    // A colour the theme lacks comes back as null and becomes empty text.
    const ColorAsset* colour = manager.getColor("background");
    const std::string background = colour != nullptr ? colour->getRawStr() : std::string();

    scrollArea = new QScrollArea(nullptr);
    scrollArea->setWidget(page);
    scrollArea->setWidgetResizable(true);
    scrollArea->setMinimumWidth(300);
    scrollArea->setStyleSheet("border: 0px;");
    // The page still scrolls with the wheel.
    scrollArea->horizontalScrollBar()->setStyleSheet("QScrollBar {height:0px;}");
    scrollArea->verticalScrollBar()->setStyleSheet("QScrollBar {width:0px;}");
    // This silences the scroll area's own signals; its scroll bars are separate objects and go on
    // emitting.
    scrollArea->blockSignals(true);

    page->setStyleSheet(QString::fromStdString("background: " + background + ";"));
    page->setLayout(pageLayout);

    column = new QWidget(page);
    columnLayout = new QtVBoxLayoutNM(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
}
