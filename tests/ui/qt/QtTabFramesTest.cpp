#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>

#include "LightThemeManager.h"
#include "ui/qt/assets/QtFontAsset.h"
#include "ui/qt/tabs/QtTitledTab.h"
#include "ui/qt/tabs/QtUntitledTab.h"

namespace {

using ostrel_test::lightTheme;

// Holds a tab's scroll area as the tab area would, at a given size.
std::unique_ptr<QScrollArea> showScrollArea(TabBase& tab, QSize size) {
    std::unique_ptr<QScrollArea> area(static_cast<QScrollArea*>(static_cast<QWidget*>(tab.getShowable())));
    area->resize(size);
    area->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    return area;
}

// What both frames share: a borderless scroll area without visible bars, at least 300 pixels wide, over a page in
// the theme's background.
void expectCommonPage(QScrollArea& area, QWidget* page) {
    EXPECT_EQ(area.parent(), nullptr);
    EXPECT_EQ(area.widget(), page);
    EXPECT_TRUE(area.widgetResizable());
    EXPECT_EQ(area.minimumWidth(), 300);
    EXPECT_EQ(area.styleSheet(), "border: 0px;");
    EXPECT_EQ(area.horizontalScrollBar()->styleSheet(), "QScrollBar {height:0px;}");
    EXPECT_EQ(area.verticalScrollBar()->styleSheet(), "QScrollBar {width:0px;}");
    EXPECT_TRUE(area.signalsBlocked());
    EXPECT_EQ(page->styleSheet(), "background: #FFFFFF;");
    EXPECT_EQ(page->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(page->layout()->spacing(), 0);
}

TEST(QtTitledTab, ShowsItsTitleIndentedOverALineAtTheTopLeftOfABlankPage) {
    // Sizes in pixels at 10 pixels a layout unit.
    QtTitledTab tab(&ostrel_test::lightThemeAtTenPixels(), "P1");
    auto area = showScrollArea(tab, QSize(800, 500));
    expectCommonPage(*area, tab.page);
    EXPECT_EQ(tab.page->layout(), tab.pageLayout);

    // The page: the column at its natural width, then a stretch.
    ASSERT_EQ(tab.pageLayout->count(), 2);
    QWidget* column = tab.pageLayout->itemAt(0)->widget();
    EXPECT_EQ(column->layout(), tab.contentLayout);
    EXPECT_NE(tab.pageLayout->itemAt(1)->spacerItem(), nullptr);
    EXPECT_EQ(tab.contentLayout->contentsMargins(), QMargins(40, 0, 0, 0));
    EXPECT_EQ(tab.contentLayout->spacing(), 0);

    // The title: the text in the "title" font and the "text" colour, with 3 mPx above and to its right.
    ASSERT_EQ(tab.contentLayout->count(), 2);
    QWidget* titleFrame = static_cast<QWidget*>(tab.title->getShowable());
    EXPECT_EQ(tab.contentLayout->itemAt(0)->widget(), titleFrame);
    EXPECT_EQ(tab.contentLayout->itemAt(0)->alignment(), Qt::AlignLeft);
    EXPECT_EQ(tab.title->label->text(), "P1");
    const QFont titleFont = dynamic_cast<QtFontAsset*>(lightTheme().getFont("title"))->getQFont();
    EXPECT_EQ(tab.title->label->font(), titleFont);
    EXPECT_EQ(titleFont.pointSizeF(), 24.0);
    EXPECT_EQ(titleFont.weight(), 800);
    EXPECT_EQ(tab.title->label->styleSheet().toStdString(),
              "background:#FFFFFF; color:#4C4C4C; border-radius :5.000000px;  padding-left: 0px;  padding-right: 0px;");
    EXPECT_EQ(titleFrame->layout()->contentsMargins(), QMargins(0, 30, 30, 0));
    EXPECT_EQ(titleFrame->mapTo(tab.page, QPoint(0, 0)), QPoint(40, 0));

    // The line under it, one pixel in the "separator" colour, as wide as the column's content.
    QWidget* line = static_cast<QWidget*>(tab.separator->getShowable());
    EXPECT_EQ(tab.contentLayout->itemAt(1)->widget(), line);
    EXPECT_EQ(line->height(), 1);
    EXPECT_EQ(line->mapTo(tab.page, QPoint(0, 0)), QPoint(40, titleFrame->height()));
    EXPECT_EQ(line->width(), column->width() - 40);
    EXPECT_GE(line->width(), titleFrame->width());

    // Everything else is the page's white, and the title's ink is the theme's text colour.
    const QImage shot = area->grab().toImage();
    EXPECT_EQ(shot.pixelColor(799, 499), QColor("#FFFFFF"));
    EXPECT_EQ(shot.pixelColor(20, 20), QColor("#FFFFFF"));
    EXPECT_EQ(shot.pixelColor(line->mapTo(area.get(), QPoint(1, 0))), QColor("#AAAAAA"));
    bool inked = false;
    const QRect text = tab.title->label->geometry().translated(titleFrame->mapTo(area.get(), QPoint(0, 0)));
    for (int y = text.top(); y <= text.bottom() && !inked; ++y) {
        for (int x = text.left(); x <= text.right() && !inked; ++x) {
            inked = shot.pixelColor(x, y) == QColor("#4C4C4C");
        }
    }
    EXPECT_TRUE(inked);

    tab.title->setText("P2");
    EXPECT_EQ(tab.title->label->text(), "P2");
    tab.loaded();
    tab.unload();
}

TEST(QtUntitledTab, ItsColumnFillsThePage) {
    QtUntitledTab tab(&lightTheme());
    auto area = showScrollArea(tab, QSize(640, 400));
    expectCommonPage(*area, tab.page);
    ASSERT_EQ(tab.pageLayout->count(), 1);
    QWidget* column = tab.pageLayout->itemAt(0)->widget();
    EXPECT_EQ(column->layout(), tab.contentLayout);
    EXPECT_EQ(tab.contentLayout->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(tab.contentLayout->spacing(), 0);
    EXPECT_EQ(column->geometry(), QRect(0, 0, 640, 400));
    EXPECT_EQ(area->grab().toImage().pixelColor(320, 200), QColor("#FFFFFF"));
}

TEST(QtTabFrames, NeverNarrowerThan300PixelsAndContentScrollsWithoutBars) {
    QtUntitledTab untitled(&lightTheme());
    QtTitledTab titled(&lightTheme(), "Wide");
    for (TabBase* tab : {static_cast<TabBase*>(&untitled), static_cast<TabBase*>(&titled)}) {
        QVBoxLayout* column = tab == &untitled ? untitled.contentLayout : titled.contentLayout;
        auto* wide = new QWidget();
        wide->setFixedSize(900, 900);
        column->addWidget(wide);
        auto area = showScrollArea(*tab, QSize(100, 200));
        EXPECT_EQ(area->width(), 300);
        EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
        EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
        // The viewport takes the whole area: no room is kept for a bar, and none is drawn.
        EXPECT_EQ(area->viewport()->size(), area->size());
        const QImage shot = area->grab().toImage();
        EXPECT_EQ(shot.pixelColor(299, 199), QColor("#FFFFFF"));
        EXPECT_EQ(shot.pixelColor(150, 199), QColor("#FFFFFF"));
        EXPECT_EQ(shot.pixelColor(299, 100), QColor("#FFFFFF"));
    }
}

} // namespace
