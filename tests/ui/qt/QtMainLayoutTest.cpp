#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "LightThemeManager.h"
#include "support/LogCapture.h"
#include "ui/qt/layout/QtVBoxLayoutNM.h"
#include "ui/qt/shell/QtControlBar.h"
#include "ui/qt/shell/QtMenuBar.h"
#include "ui/qt/shell/QtUIMainLayout.h"
#include "ui/qt/shell/QtUITabLayout.h"

namespace {

using ostrel_test::lightTheme;

// The explorer's place in the layout: any showable will do.
class FakeTree : public UIShowable {
public:
    // The cast to QWidget* comes before the pointer turns into void*, because a void* must be cast
    // back to the very type it was made from, and the tests here cast showables back to QWidget*.
    void* getShowable() override { return static_cast<QWidget*>(area); }
    // Made without a parent and not deleted here: the splitter takes it over, and it goes when the
    // layout goes.
    QWidget* area = new QLabel("tree");
};

std::vector<std::string> titles(const QMenuBar& bar) {
    std::vector<std::string> result;
    for (QAction* action : bar.actions()) {
        result.push_back(action->text().toStdString());
    }
    return result;
}

std::vector<std::string> texts(const QMenu& menu) {
    std::vector<std::string> result;
    for (QAction* action : menu.actions()) {
        result.push_back(action->text().toStdString());
    }
    return result;
}

TEST(QtUIMainLayoutTest, TreeAtTheLeftControlBarAboveTheTabsAtTheRight) {
    QtUITabLayout tabs;
    FakeTree tree;
    QtControlBar bar(lightTheme());
    QtUIMainLayout layout(&lightTheme(), &tabs, &tree, &bar);
    auto* root = static_cast<QWidget*>(layout.getShowable());

    EXPECT_EQ(root->objectName(), "MainWidget");
    // The id selector ties the border to the object name checked above, so child widgets do not
    // inherit a border of their own.
    EXPECT_EQ(root->styleSheet(), "#MainWidget {  border-top: 1px solid #AAAAAA; }");
    EXPECT_EQ(layout.rightSide->objectName(), "MainWidgetRightSide");
    EXPECT_EQ(layout.rightSide->styleSheet(), "#MainWidgetRightSide{  border-left: 1px solid #AAAAAA; }");
    // One pixel is kept free at the top for the top border, and below one at the left for the left
    // border; QMargins takes left, top, right, bottom.
    EXPECT_EQ(layout.rootLayout->contentsMargins(), QMargins(0, 1, 0, 0));
    EXPECT_EQ(layout.rightLayout->contentsMargins(), QMargins(1, 0, 0, 0));

    ASSERT_EQ(layout.splitter->count(), 2);
    EXPECT_EQ(layout.splitter->widget(0), tree.area);
    EXPECT_EQ(layout.splitter->widget(1), layout.rightSide);
    // With a handle of no width the two sizes add up to the full splitter width, which the cases
    // below count on.
    EXPECT_EQ(layout.splitter->handleWidth(), 0);
    ASSERT_EQ(layout.rightLayout->count(), 3);
    EXPECT_EQ(layout.rightLayout->itemAt(0)->widget(), bar.getShowable());
    EXPECT_EQ(layout.rightLayout->itemAt(1)->widget(), layout.separator);
    EXPECT_EQ(layout.rightLayout->itemAt(2)->widget(), tabs.getShowable());
    EXPECT_EQ(layout.separator->height(), 1);
    EXPECT_EQ(layout.separator->styleSheet(), "background: #AAAAAA;");

    // The explorer and the tabs share every width 50 : 300.
    struct Case {
        int width;
        QList<int> sizes;
    };
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
    // Worked out for 1400: 1400 * 50 / 350 = 200 for the tree and 1400 * 300 / 350 = 1200 for the
    // tabs. The widths are all multiples of 7, so no rounding enters.
    for (const Case& c : std::vector<Case>{{1400, {200, 1200}}, {2100, {300, 1800}}, {1050, {150, 900}}}) {
        root->resize(c.width, 700);
        // A shown window may take its new size only once events are handled, so the sizes are read
        // after the splitter has reached the width.
        EXPECT_TRUE(QTest::qWaitFor([&] { return layout.splitter->width() == c.width; })) << c.width;
        EXPECT_EQ(layout.splitter->sizes(), c.sizes) << c.width;
    }
    // Both widgets sit in the same right side, so their y positions can be compared directly.
    EXPECT_GT(static_cast<QWidget*>(tabs.getShowable())->y(), static_cast<QWidget*>(bar.getShowable())->y());
}

TEST(QtUIMainLayoutTest, DestroyingTheLayoutTakesTheArrangedWidgetsAlong) {
    QtUITabLayout tabs;
    FakeTree tree;
    QtControlBar bar(lightTheme());
    // A QPointer turns null when its widget is deleted, so the deletion can be checked without
    // touching freed memory.
    QPointer<QWidget> treeArea = tree.area;
    { QtUIMainLayout layout(&lightTheme(), &tabs, &tree, &bar); }
    EXPECT_TRUE(treeArea.isNull());
    EXPECT_EQ(bar.getShowable(), nullptr);
    EXPECT_EQ(tabs.getShowable(), nullptr);
    // Nothing is asserted here: the bar outlives its widgets, and setting a state must still get
    // through without them.
    bar.setState(ControlBar::BarState{});
}

TEST(QtMenuBarTest, MenusKeepOneActionPerExactText) {
    QtMenuBar menus;
    std::string ran;
    menus.addMenu("File");
    menus.addMenu("Help");
    menus.addAction("File", "Settings", [&] { ran = "first"; });
    // Adding the same text again swaps the callback of the existing action and adds no second
    // entry. The lower-case text below is a different action, as the comparison is exact.
    menus.addAction("File", "Settings", [&] { ran = "second"; });
    menus.addAction("File", "settings", [&] { ran = "lower"; });
    menus.addAction("Help", "About", [&] { ran = "about"; });
    EXPECT_EQ(titles(*menus.bar), (std::vector<std::string>{"File", "Help"}));
    EXPECT_EQ(texts(*menus.menus.at("File")), (std::vector<std::string>{"Settings", "settings"}));

    menus.findAction("File", "Settings")->trigger();
    EXPECT_EQ(ran, "second");
    menus.findAction("Help", "About")->trigger();
    EXPECT_EQ(ran, "about");

    menus.modifyActionCallback("File", "Settings", [&] { ran = "modified"; });
    // An unknown action or menu changes nothing. Had either call reached "Settings", the trigger
    // below would leave "wrong" in the string.
    menus.modifyActionCallback("File", "Missing", [&] { ran = "wrong"; });
    menus.modifyActionCallback("Missing", "Settings", [&] { ran = "wrong"; });
    menus.findAction("File", "Settings")->trigger();
    EXPECT_EQ(ran, "modified");
    EXPECT_EQ(texts(*menus.menus.at("File")).size(), 2u);
}

TEST(QtMenuBarTest, ASecondMenuOfATitleTakesLaterActions) {
    QtMenuBar menus;
    menus.addMenu("File");
    // The pointer is kept now because the map entry for "File" refers to the newer menu after the
    // second addMenu, while both stay in the bar.
    QMenu* first = menus.menus.at("File");
    menus.addMenu("File");
    menus.addAction("File", "Open", [] {});
    EXPECT_EQ(titles(*menus.bar), (std::vector<std::string>{"File", "File"}));
    EXPECT_TRUE(first->actions().isEmpty());
    EXPECT_EQ(texts(*menus.menus.at("File")), (std::vector<std::string>{"Open"}));
}

TEST(QtMenuBarTest, AnActionForAMissingMenuIsLoggedAndDropped) {
    QtMenuBar menus;
    // The capture has to be in place before the call whose message it is to catch.
    ostrel_test::LogCapture capture(ostrel::ERROR);
    menus.addAction("Edit", "Undo", [] {});
    EXPECT_TRUE(menus.bar->actions().isEmpty());
    EXPECT_EQ(menus.findAction("Edit", "Undo"), nullptr);
    EXPECT_TRUE(capture.contains("No menu \"Edit\""));
}

} // namespace
