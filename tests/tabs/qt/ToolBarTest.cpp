/*
 * Checks a tool bar and its items in a real window, pressing them with simulated mouse clicks. A
 * press flips an item, swaps its icon and runs the hook of the state reached; hooks built by the
 * fixture write to a shared journal, so the tests can tell which ran and in what order. The rest
 * covers hooks that change or destroy their own item, the placing of the three groups at several
 * widths, and which widgets outlive their item or bar.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "dashboard/qt/DashboardTestSupport.h"
#include "tabs/qt/circuit/QtToolBar.h"
#include "tabs/qt/circuit/QtToolBarItem.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

namespace {

using dashboard_test::lightTheme;

QWidget* widgetOf(QtToolBarItem& item) {
    return static_cast<QWidget*>(item.getShowable());
}

void press(QtToolBarItem& item) {
    QTest::mouseClick(widgetOf(item), Qt::LeftButton);
}

// A bar in a shown window, with items that note what their hooks did.
class ToolBarTest : public testing::Test {
protected:
    ToolBarTest() {
        window.resize(900, 60);
        auto* column = new QtVBoxLayoutNM(&window);
        column->addWidget(static_cast<QWidget*>(bar.getShowable()));
        column->addStretch();
    }

    // The stem names both icons and the journal entries: "sch_wire" gives "sch_wire_gray" when
    // inactive, "sch_wire_blue" when active, and "on sch_wire" or "off sch_wire" in the journal.
    // Without hooks, both callbacks stay empty, and a press must cope with that.
    std::unique_ptr<QtToolBarItem> item(const std::string& stem, bool withHooks = true) {
        auto made = std::make_unique<QtToolBarItem>(lightTheme(), stem + "_gray", stem + "_blue");
        if (withHooks) {
            made->onActivate = [this, stem] { journal.push_back("on " + stem); };
            made->onDeactivate = [this, stem] { journal.push_back("off " + stem); };
        }
        return made;
    }

    void show() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Declared before the bar, so destroyed after it: the strip sits in this window's layout and
    // has the window as its parent.
    QWidget window;
    QtToolBar bar;
    std::vector<std::string> journal;
};

TEST_F(ToolBarTest, ABarIsAWhiteStripWithAGreyBottomLine) {
    QWidget* strip = static_cast<QWidget*>(bar.getShowable());
    EXPECT_EQ(strip->objectName(), "q_main_w");
    EXPECT_EQ(strip->styleSheet(), "#q_main_w {    background-color: #ffffff;    border-bottom: 1px solid gray;}");
    EXPECT_EQ(strip->layout(), bar.mainLayout.data());
}

TEST_F(ToolBarTest, APressFlipsTheItemAndRunsTheHookOfTheNewStateOnce) {
    auto wire = item("sch_wire");
    auto bare = item("sch_gnd", false);
    bar.addToLeft(*wire);
    bar.addToLeft(*bare);
    show();

    EXPECT_FALSE(wire->isActive());
    EXPECT_EQ(wire->button->getIcon(), "sch_wire_gray");

    press(*wire);
    EXPECT_TRUE(wire->isActive());
    EXPECT_EQ(wire->button->getIcon(), "sch_wire_blue");
    press(*wire);
    EXPECT_FALSE(wire->isActive());
    EXPECT_EQ(wire->button->getIcon(), "sch_wire_gray");
    EXPECT_EQ(journal, (std::vector<std::string>{"on sch_wire", "off sch_wire"}));

    press(*bare);
    EXPECT_TRUE(bare->isActive());
    press(*bare);
    EXPECT_FALSE(bare->isActive());
    EXPECT_EQ(bare->button->getIcon(), "sch_gnd_gray");

    // setActive shows a state decided elsewhere and runs nothing, also when it changes nothing.
    journal.clear();
    // Each state is set twice, so the second call of each pair changes nothing; the item starts
    // inactive after its two presses.
    for (bool state : {true, true, false, false}) {
        wire->setActive(state);
        EXPECT_EQ(wire->isActive(), state);
        EXPECT_EQ(wire->button->getIcon(), state ? "sch_wire_blue" : "sch_wire_gray");
    }
    EXPECT_TRUE(journal.empty());
}

// The press makes the item active before the hook runs, and the hook turns it back. Were the new
// state or its icon applied after the hook, the item would end up active or blue.
TEST_F(ToolBarTest, AHookThatSetsTheStateHasTheLastWord) {
    auto verify = item("sch_verify");
    // As a mode listener does when the mode ends at once.
    verify->onActivate = [&verify] { verify->setActive(false); };
    bar.addToRight(*verify);
    show();
    press(*verify);
    EXPECT_FALSE(verify->isActive());
    EXPECT_EQ(verify->button->getIcon(), "sch_verify_gray");
}

TEST_F(ToolBarTest, AHookMayDestroyItsOwnItem) {
    auto lock = item("sch_lock");
    QtToolBarItem* raw = lock.get();
    lock->onActivate = [this, &lock] {
        // Written before the reset, which destroys the item and with it the closure that is
        // running.
        journal.push_back("gone");
        lock.reset();
    };
    bar.addToRight(*lock);
    show();
    // The raw pointer serves only to find the widget before the click; it dangles afterwards.
    QTest::mouseClick(widgetOf(*raw), Qt::LeftButton);
    EXPECT_EQ(lock, nullptr);
    EXPECT_EQ(journal, std::vector<std::string>{"gone"});
}

TEST_F(ToolBarTest, GroupsSitAtTheEndsAndInTheMiddleOfTheRoomBetween) {
    auto left1 = item("sch_lib");
    auto left2 = item("sch_gnd");
    auto centre = item("sch_fit_zoom");
    auto right = item("sch_verify");
    bar.addToLeft(*left1);
    bar.addToLeft(*left2);
    bar.addToCenter(*centre);
    bar.addToRight(*right);
    show();

    for (int width : {900, 600, 1300}) {
        SCOPED_TRACE(width);
        window.resize(width, 60);
        // Lets the pending layout work run, so that the rectangles measured below belong to the
        // new width.
        QApplication::processEvents();
        QWidget* strip = static_cast<QWidget*>(bar.getShowable());
        auto rectOf = [strip](QtToolBarItem& i) {
            return QRect(widgetOf(i)->mapTo(strip, QPoint(0, 0)), widgetOf(i)->size());
        };
        const QMargins margins = bar.mainLayout->contentsMargins();

        EXPECT_EQ(rectOf(*left1).left(), margins.left());
        // QRect::right() is the last pixel inside, left + width - 1, so a neighbour that touches
        // starts one further on.
        EXPECT_EQ(rectOf(*left2).left(), rectOf(*left1).right() + 1) << "in the order added, edge to edge";
        EXPECT_EQ(rectOf(*right).right(), strip->width() - 1 - margins.right());
        // The middle of the gap between the side groups, not of the strip: with edges at 79 and
        // 860 it is 469.5. The tolerance takes up whole-pixel rounding.
        const double room = (rectOf(*left2).right() + rectOf(*right).left()) / 2.0;
        EXPECT_NEAR(rectOf(*centre).center().x(), room, 2.0);
        EXPECT_GT(widgetOf(*centre)->width(), 0);
    }
}

TEST_F(ToolBarTest, ItemsAndBarNeverTakenGoWithTheirOwners) {
    QPointer<QWidget> strip;
    // A QPointer turns null when its object is deleted, which shows here that the owners deleted
    // widgets that had no parent.
    QPointer<QWidget> button;
    {
        QtToolBar alone;
        QtToolBarItem loose(lightTheme(), "sch_c_gray", "sch_c_blue");
        strip = static_cast<QWidget*>(alone.getShowable());
        button = widgetOf(loose);
    }
    EXPECT_TRUE(strip.isNull());
    EXPECT_TRUE(button.isNull());

    // A bar that was placed leaves its widgets to the parent chain; a press after the item has gone reaches nothing.
    auto gone = item("sch_hier_pin");
    bar.addToLeft(*gone);
    show();
    QPointer<QWidget> placed = widgetOf(*gone);
    gone.reset();
    // The button must outlive its item for the click to have a target; a hook still connected
    // would leave "on sch_hier_pin" in the journal.
    ASSERT_FALSE(placed.isNull());
    QTest::mouseClick(placed, Qt::LeftButton);
    EXPECT_TRUE(journal.empty());
}

} // namespace
