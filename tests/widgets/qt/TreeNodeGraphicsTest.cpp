/*
 * Acts on tree rows and reads their child widgets to check icons, colours, geometry, presses and
 * renaming. Item rows get looks with distinct names and a theme fixed at 10 pixels a layout unit,
 * so a shown name or pixel count leads back to one look, fold state or level. Presses enter at the
 * parts of a row and come out of its two press callbacks; a rename comes out of a callback of its
 * own. Tests that depend on positions or focus first put the row into a window and show it. Title
 * and spacer rows take the same calls but keep no press callbacks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/tree/EmptyTreeNodeGraphics.h"
#include "widgets/qt/tree/ItemTreeNodeGraphics.h"
#include "widgets/qt/tree/TitleTreeNodeGraphics.h"

namespace {

using ostrel_test::showActive;
using ostrel_test::ThemedClockManager;

// A project row's looks, with every name distinct so that each shown name tells which look and state it came from.
ItemTreeNodeIconSet projectLooks() {
    // The three looks are normal, selected and a third one. Within a look the order is folded
    // arrow, unfolded arrow, kind icon, status dot, text colour, background colour. The names are
    // matched by position, so swapping two of them would still compile.
    return {
        {"folded", "unfolded", "project", "blue_dot", "tree_text", "tree_background"},
        {"folded_selected", "unfolded_selected", "project_selected", "blue_dot_selected", "highlight_foreground",
         "highlight_background"},
        {"folded_background", "unfolded_background", "project_background", "gray_dot", "green", "pink"},
    };
}

QWidget* nodeWidgetOf(IconButtonWidget& button) {
    return static_cast<QWidget*>(button.getShowable());
}

// The studio's theme at exactly 10 pixels a layout unit: sizes and style sheets read as literal numbers.
class TenPixelClockManager : public ThemedClockManager {
public:
    int getmPx() const override { return 10; }
};

class ItemRowTest : public testing::Test {
protected:
    // Takes the colour's text from the loaded theme, so the expectations name theme entries and
    // not fixed colour values.
    std::string colour(const std::string& name) { return manager.getColor(name)->getRawStr(); }

    // What the row shows: arrow, kind icon, dot, background and text colours.
    std::vector<std::string> shown(ItemTreeNodeGraphics& row) {
        // The order has to match that of expected(), since the two lists are compared entry by
        // entry.
        return {row.foldArrow->getIcon(), row.typeIcon->getIcon(), row.statusDot->getIcon(),
                row.row->styleSheet().toStdString(), row.nameLabel->styleSheet().toStdString()};
    }

    // The first three arguments are icon names and are compared as they are. The last two are
    // names of theme colours, which are looked up and put into the exact style-sheet text of the
    // row and its name label.
    std::vector<std::string> expected(const std::string& arrow, const std::string& type, const std::string& dot,
                                      const std::string& background, const std::string& text) {
        return {arrow, type, dot, "background:" + colour(background) + ";", "color:" + colour(text) + ";"};
    }

    // The rows keep a pointer to the manager. They are locals of the tests, so they are gone
    // before this member is destroyed.
    TenPixelClockManager manager;
};

TEST_F(ItemRowTest, ShowsTheLookOfItsSelectionAndTheArrowOfItsFold) {
    struct Step {
        const char* action;
        std::vector<std::string> look;
    };
    // The steps act on one row and build on each other. Selection and fold are independent: after
    // "select" and "fold", "unselect" must bring back the normal look with the folded arrow, not
    // the unfolded arrow the row began with.
    const std::vector<Step> steps = {
        {"new", expected("unfolded", "project", "blue_dot", "tree_background", "tree_text")},
        {"select", expected("unfolded_selected", "project_selected", "blue_dot_selected", "highlight_background",
                            "highlight_foreground")},
        {"fold", expected("folded_selected", "project_selected", "blue_dot_selected", "highlight_background",
                          "highlight_foreground")},
        {"unselect", expected("folded", "project", "blue_dot", "tree_background", "tree_text")},
        {"unfold", expected("unfolded", "project", "blue_dot", "tree_background", "tree_text")},
        {"select", expected("unfolded_selected", "project_selected", "blue_dot_selected", "highlight_background",
                            "highlight_foreground")},
    };
    ItemTreeNodeGraphics row(&manager, "Demo", projectLooks(), 0);
    for (const Step& step : steps) {
        const std::string action = step.action;
        SCOPED_TRACE(action);
        // "new" matches no branch, so that step checks the row just as it was built.
        if (action == "select") {
            row.select();
        } else if (action == "unselect") {
            row.unselect();
        } else if (action == "fold") {
            row.fold();
        } else if (action == "unfold") {
            row.unfold();
        }
        EXPECT_EQ(shown(row), step.look);
    }
    // The third look is carried, never shown.
    EXPECT_EQ(row.background.typeIcon, "project_background");
    EXPECT_EQ(row.nameLabel->text(), "Demo");
    EXPECT_FALSE(row.editing);
}

TEST_F(ItemRowTest, StatusIconsGoToTheSelectedNormalAndThirdLookInThatOrder) {
    ItemTreeNodeGraphics row(&manager, "SIM00001", projectLooks(), 0);
    // The selected icon comes first here, whereas the looks given to the constructor begin with
    // the normal one. The row is not selected, so the second name is the one it must show.
    row.setStatusIconSet({"green_dot_selected", "green_dot", "orange_dot"});
    // At once, in the look shown now.
    EXPECT_EQ(row.statusDot->getIcon(), "green_dot");
    EXPECT_EQ(row.selected.statusIcon, "green_dot_selected");
    EXPECT_EQ(row.normal.statusIcon, "green_dot");
    EXPECT_EQ(row.background.statusIcon, "orange_dot");
    row.select();
    EXPECT_EQ(row.statusDot->getIcon(), "green_dot_selected");
    // Set while the row is selected: the first name shows at once, and the second has to be kept
    // for when the selection ends.
    row.setStatusIconSet({"red_dot_selected", "red_dot", "red_dot"});
    EXPECT_EQ(row.statusDot->getIcon(), "red_dot_selected");
    row.unselect();
    EXPECT_EQ(row.statusDot->getIcon(), "red_dot");
    // Nothing else of the looks moves.
    EXPECT_EQ(row.normal.typeIcon, "project");
    EXPECT_EQ(row.selected.foldedIcon, "folded_selected");
}

TEST_F(ItemRowTest, RowHeightAndIndentationFollowTheLayoutUnitAndTheLevel) {
    // At 10 pixels a layout unit: 1.5 mPx of left padding, 2 mPx more a level.
    const struct {
        int level;
        int indent; // pixels of the arrow's left padding
        const char* padding;
    } cases[] = {{0, 15, " padding-left: 15.000000px;"},
                 {1, 35, " padding-left: 35.000000px;"},
                 {2, 55, " padding-left: 55.000000px;"},
                 {3, 75, " padding-left: 75.000000px;"}};
    // Worked out for level 3: 1.5 units are 15 pixels, three levels of 2 units add 60, which makes
    // the 75 in the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        QWidget window;
        auto* column = new QtVBoxLayoutNM(&window);
        auto* row = new ItemTreeNodeGraphics(&manager, "name", projectLooks(), c.level);
        // Owns the graphics only; the widgets belong to the window they were placed in. Being
        // declared after the window, the graphics is destroyed first.
        std::unique_ptr<ItemTreeNodeGraphics> owner(row);
        column->addWidget(static_cast<QWidget*>(row->getShowable()));
        window.resize(600, 100);
        window.show();
        // Positions and heights are settled by the layout when the window is shown, so they are
        // measured only after this.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // 3.5 layout units. The window is 100 pixels high, so the row must keep its height and not
        // stretch to fill it.
        EXPECT_EQ(row->row->height(), 35);
        // The arrow's picture starts after its left padding; the kind icon follows the arrow's right padding.
        QWidget* arrow = nodeWidgetOf(*row->foldArrow);
        EXPECT_EQ(arrow->x(), 0);
        // The padding is checked twice: here as the room it really takes, and below as the number
        // written in the sheet.
        EXPECT_EQ(arrow->contentsRect().left(), c.indent);
        EXPECT_NE(arrow->styleSheet().indexOf(c.padding), -1);
        // Left to right: arrow, kind icon, name, dot; the hidden rename field takes no room.
        QWidget* type = nodeWidgetOf(*row->typeIcon);
        QWidget* dot = nodeWidgetOf(*row->statusDot);
        // The parts must touch: each begins exactly where the one before it ends, so any spacing
        // added by the layout would fail here.
        EXPECT_EQ(type->x(), arrow->x() + arrow->width());
        EXPECT_EQ(row->nameLabel->x(), type->x() + type->width());
        EXPECT_EQ(dot->x(), row->nameLabel->x() + row->nameLabel->width());
        EXPECT_TRUE(row->renameEntry->isHidden());
        EXPECT_EQ(row->nameLabel->font().pointSize(), 10);
    }
}

TEST_F(ItemRowTest, APressAnywhereOnTheRowReachesTheSameCallback) {
    QWidget window;
    auto* column = new QtVBoxLayoutNM(&window);
    ItemTreeNodeGraphics row(&manager, "name", projectLooks(), 1);
    column->addWidget(static_cast<QWidget*>(row.getShowable()));
    // 400 by 40 pixels, wide enough to leave a stretch of the row that no part covers.
    window.resize(40 * manager.getmPx(), 4 * manager.getmPx());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::vector<std::string> heard;
    row.SetLeftPressCallback([&] { heard.push_back("left"); });
    row.SetRightPressCallback([&] { heard.push_back("right"); });
    // Two pixels in from the right edge, at half the height. The assertion below makes sure that
    // no child lies there; otherwise this case would only press another part again.
    const QPoint emptyPart(row.row->width() - 2, row.row->height() / 2);
    const struct {
        const char* part;
        QWidget* widget;
        QPoint at;
    } parts[] = {
        {"arrow", nodeWidgetOf(*row.foldArrow), nodeWidgetOf(*row.foldArrow)->rect().center()},
        {"kind icon", nodeWidgetOf(*row.typeIcon), nodeWidgetOf(*row.typeIcon)->rect().center()},
        {"name", row.nameLabel, row.nameLabel->rect().center()},
        {"dot", nodeWidgetOf(*row.statusDot), nodeWidgetOf(*row.statusDot)->rect().center()},
        {"empty part", row.row, emptyPart},
    };
    ASSERT_EQ(row.row->childAt(emptyPart), nullptr);
    for (const auto& part : parts) {
        SCOPED_TRACE(part.part);
        heard.clear();
        // A new capture for each part, so that a message logged for an earlier part cannot satisfy
        // the check.
        ostrel_test::LogCapture log;
        QTest::mouseClick(part.widget, Qt::LeftButton, Qt::NoModifier, part.at);
        QTest::mouseClick(part.widget, Qt::RightButton, Qt::NoModifier, part.at);
        QTest::mouseDClick(part.widget, Qt::LeftButton, Qt::NoModifier, part.at);
        // The double click counts as a press.
        EXPECT_EQ(heard, (std::vector<std::string>{"left", "right", "left"}));
        EXPECT_TRUE(log.contains("Left click on TreeNodeGraphics: "));
    }
    // Without callbacks a press is still eaten.
    row.SetLeftPressCallback(nullptr);
    row.SetRightPressCallback(nullptr);
    // No expectation follows these clicks: the test holds if the row gets through both presses
    // with nothing to call.
    QTest::mouseClick(row.nameLabel, Qt::LeftButton);
    QTest::mouseClick(row.row, Qt::RightButton, Qt::NoModifier, emptyPart);
}

TEST_F(ItemRowTest, RenameReportsTheTypedNameOnlyOnConfirm) {
    // Qt has separate key codes for the main Return key and the Enter key of the keypad, so both
    // are tried as a confirmation.
    enum class End { Return, Enter, Escape, ClickElsewhere };
    const struct {
        const char* name;
        End end;
        bool reports;
    } cases[] = {
        {"Return", End::Return, true},
        {"Enter", End::Enter, true},
        {"Escape", End::Escape, false},
        {"click elsewhere", End::ClickElsewhere, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* column = new QtVBoxLayoutNM(&window);
        ItemTreeNodeGraphics row(&manager, "old name", projectLooks(), 2);
        // A second field that can take the focus, so that a click outside the row really ends the
        // edit.
        auto* elsewhere = new QtLineEdit(nullptr);
        column->addWidget(static_cast<QWidget*>(row.getShowable()));
        column->addWidget(elsewhere);
        // A field gets the focus only in an active window. A failed assertion inside the helper
        // returns from the helper alone; this wrapper ends the test as well.
        ASSERT_NO_FATAL_FAILURE(showActive(window));

        std::vector<std::string> reported;
        row.startRename([&](const std::string& name) { reported.push_back(name); });
        ASSERT_TRUE(row.editing);
        EXPECT_TRUE(row.nameLabel->isHidden());
        EXPECT_FALSE(row.renameEntry->isHidden());
        EXPECT_TRUE(row.renameEntry->hasFocus());
        // The whole old name is selected, so the first key typed replaces it.
        EXPECT_EQ(row.renameEntry->selectedText(), "old name");
        EXPECT_EQ(row.renameEntry->styleSheet(), "background: white;");

        // A second start while editing changes nothing: the first callback stays.
        int secondHeard = 0;
        // The count is checked after the edit has ended, when a callback that had wrongly replaced
        // the first would have been called.
        row.startRename([&](const std::string&) { ++secondHeard; });

        // What the user typed, in UTF-8 on the way out.
        row.renameEntry->setText(QString::fromUtf8("Füße 2"));
        switch (c.end) {
        case End::Return:
            QTest::keyClick(row.renameEntry, Qt::Key_Return);
            break;
        case End::Enter:
            QTest::keyClick(row.renameEntry, Qt::Key_Enter, Qt::KeypadModifier);
            break;
        case End::Escape:
            QTest::keyClick(row.renameEntry, Qt::Key_Escape);
            break;
        case End::ClickElsewhere:
            QTest::mouseClick(elsewhere, Qt::LeftButton);
            // Checked on its own, because without the change of focus the expectations below would
            // say nothing about a click elsewhere.
            ASSERT_TRUE(elsewhere->hasFocus());
            break;
        }
        EXPECT_EQ(reported, c.reports ? std::vector<std::string>{"Füße 2"} : std::vector<std::string>{});
        EXPECT_EQ(secondHeard, 0);
        EXPECT_FALSE(row.editing);
        EXPECT_FALSE(row.nameLabel->isHidden());
        EXPECT_TRUE(row.renameEntry->isHidden());
        EXPECT_FALSE(row.renameEntry->hasFocus());
        // The owner renames the row; until then it keeps its name.
        EXPECT_EQ(row.nameLabel->text(), "old name");

        // What follows the end of an edit (the focus loss after a confirm, another key) reports nothing more.
        elsewhere->setFocus(Qt::OtherFocusReason);
        // Sent straight to the field although it is hidden by now, to show that a finished edit
        // has let go of its callback.
        QTest::keyClick(row.renameEntry, Qt::Key_Return);
        EXPECT_EQ(reported.size(), c.reports ? 1u : 0u);
    }
}

TEST_F(ItemRowTest, ARowThatOutlivesItsGraphicsIgnoresPresses) {
    QWidget window;
    auto* column = new QtVBoxLayoutNM(&window);
    auto row = std::make_unique<ItemTreeNodeGraphics>(&manager, "name", projectLooks(), 0);
    QWidget* rowWidget = static_cast<QWidget*>(row->getShowable());
    QWidget* arrow = nodeWidgetOf(*row->foldArrow);
    // The parts are fetched now because the row can no longer be asked for them once its graphics
    // is destroyed.
    QLabel* label = row->nameLabel;
    QtLineEdit* entry = row->renameEntry;
    column->addWidget(rowWidget);
    ASSERT_NO_FATAL_FAILURE(showActive(window));
    int presses = 0;
    row->SetLeftPressCallback([&] { ++presses; });
    // Leaves an edit open, so the graphics goes away in the middle of a rename and the field still
    // has a Return key to answer.
    row->startRename([&](const std::string&) { ++presses; });
    // Destroys the graphics only. The window has become the owner of the row's widgets, so the
    // pointers taken above stay valid and events can still reach them.
    row.reset();

    QTest::mouseClick(label, Qt::LeftButton);
    QTest::mouseClick(arrow, Qt::LeftButton);
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(presses, 0);
    // An unplaced row goes with its graphics.
    QPointer<QWidget> unplaced;
    {
        ItemTreeNodeGraphics loose(&manager, "loose", projectLooks(), 0);
        // This row never gets a parent, so no window would delete its widget; the graphics has to
        // do it at the end of the block.
        unplaced = static_cast<QWidget*>(loose.getShowable());
    }
    EXPECT_TRUE(unplaced.isNull());
}

TEST_F(ItemRowTest, ARowWithoutAKindIconLeavesNoGapForIt) {
    auto looks = projectLooks();
    // Only the selected look loses its icon, and the row below is never selected; even so its gap
    // must be gone from the start.
    looks.selected.typeIcon = "none";
    ItemTreeNodeGraphics without(&manager, "a", looks, 0);
    ItemTreeNodeGraphics with(&manager, "a", projectLooks(), 0);
    // 0.8 mPx at 10 pixels a layout unit.
    const std::string gap = " padding-right: 8.000000px;";
    EXPECT_EQ(nodeWidgetOf(*without.typeIcon)->styleSheet().indexOf(QString::fromStdString(gap)), -1);
    EXPECT_NE(nodeWidgetOf(*with.typeIcon)->styleSheet().indexOf(QString::fromStdString(gap)), -1);
}

TEST(TreeRowKinds, TitleAndSpacerRowsShowTheirLabelAndRefuseClicks) {
    TenPixelClockManager manager;
    TitleTreeNodeGraphics title(&manager, "Projects");
    auto* label = static_cast<QLabel*>(title.getShowable());
    // The label is itself the widget that gets placed, with no container around it, so the checks
    // on size and sheet below apply to the whole row.
    ASSERT_EQ(label, title.label.data());
    EXPECT_EQ(label->text(), "Projects");
    // The left padding is one layout unit and the height below is two and a half, at 10 pixels
    // each.
    EXPECT_EQ(label->styleSheet().toStdString(), "background: transparent; color:#4C4C4C;padding-left:10.000000px;");
    EXPECT_EQ(label->height(), 25);
    EXPECT_EQ(label->font().pointSize(), 8);

    int pressed = 0;
    title.SetLeftPressCallback([&] { ++pressed; });
    title.SetRightPressCallback([&] { ++pressed; });
    // The setters drop what they are given, so the members are still empty and a press has nothing
    // to call.
    EXPECT_FALSE(title.leftPressCallback);
    EXPECT_FALSE(title.rightPressCallback);
    title.setName("Renamed");
    EXPECT_EQ(label->text(), "Renamed");
    // A title has no status icon, selection or fold to show; these calls must leave its text
    // alone.
    title.setStatusIconSet({"green_dot_selected", "green_dot", "green_dot"});
    title.select();
    title.fold();
    EXPECT_EQ(label->text(), "Renamed");

    DummyTreeNodeGraphics spacer;
    auto* gap = static_cast<QLabel*>(spacer.getShowable());
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->text(), "");
    spacer.SetLeftPressCallback([&] { ++pressed; });
    EXPECT_FALSE(spacer.leftPressCallback);
    EXPECT_EQ(pressed, 0);

    auto* strip = new QWidget(nullptr);
    QPointer<QWidget> watched(strip);
    {
        // The strip is made outside and handed over. With no parent to own it, it has to go when
        // this row does, which the QPointer shows after the block.
        EmptyTreeNodeGraphics root(strip);
        EXPECT_EQ(root.getShowable(), strip);
        // Neither a name nor a selection has a place to show on this row, so both calls only have
        // to pass without harm.
        root.setName("ignored");
        root.select();
    }
    // Never placed, so it went with the row.
    EXPECT_TRUE(watched.isNull());
}

} // namespace
