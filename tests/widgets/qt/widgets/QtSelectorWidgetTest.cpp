/*
 * Checks a selector that wraps a combo box in a container: its style, size and margins, how it is
 * filled, and who hears of a selection. The fixture's change callback records the value at each
 * call, which separates the program's own selections, which must stay silent, from picks made with
 * keyboard or mouse, which must be reported. The last test destroys the selector and its widgets
 * in either order and keeps using the one that is left.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLayout>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/widgets/QtSelectorWidget.h"

namespace {

using ostrel_test::adopt;
using ostrel_test::lightTheme;

// The combo box's style sheet with the light theme at 10 pixels a layout unit, as the user sees it: blue frame on
// white when enabled, grey when disabled, the arrow from the dark pictures.
std::string expectedStyle(bool enabled) {
    const std::string text = "#4C4C4C";
    // When disabled, fill and line are the same grey, so the frame blends into the background; the
    // text colour stays the same in both states.
    const std::string fill = enabled ? "#FFFFFF" : "#DADADA";
    const std::string line = enabled ? "#2687fb" : "#DADADA";
    const std::string arrow =
        enabled ? ":resources/images/dark/unfolded.png" : ":resources/images/dark/unfolded_selected.png";
    // Matched character for character, runs of spaces included, so a change to the widget's style
    // sheet has to be repeated here.
    return "QComboBox {    border: 1px solid " + line + ";    color: " + text +
           ";    border-radius: 5px;    padding: 1px 18px 1px 3px;    background: " + fill +
           ";}QComboBox::down-arrow {    image: url(" + arrow +
           ");    width: 20px;}QComboBox::drop-down {    border: 0px;}QComboBox QAbstractItemView {    color: " + text +
           ";    background-color: " + fill + ";    selection-background-color: " + fill +
           ";    outline: 0px;}QComboBox::item {    color: " + text + ";    background-color: " + fill +
           ";}QComboBox::item:selected {    background-color: " + fill + ";    color: " + text +
           ";}QComboBox QAbstractItemView QScrollBar:vertical {    background: " + fill +
           ";    width: 12px;    margin: 0px 0px 0px 0px;    border: none;}"
           "QComboBox QAbstractItemView QScrollBar::handle:vertical {    background: " +
           line +
           ";    min-height: 30px;    border-radius: 10px;}QComboBox QAbstractItemView QScrollBar::add-line:vertical, "
           "QComboBox QAbstractItemView QScrollBar::sub-line:vertical {    height: 0px;}"
           "QComboBox QAbstractItemView QScrollBar::add-page:vertical, "
           "QComboBox QAbstractItemView QScrollBar::sub-page:vertical {    background: none;}"
           "QComboBox QAbstractItemView QScrollBar::handle:vertical:hover {    background: qlineargradient(        "
           "x1:0, y1:0, x2:1, y2:0,         stop:0 " +
           line + ", stop:1 " + text + ");}";
}

class QtSelectorWidgetTest : public testing::Test {
protected:
    // At 10 pixels a layout unit the expected pixel sizes are easy to work out. The callback is
    // set last and reads the value when it runs, so picks shows what an owner would see at that
    // moment.
    QtSelectorWidgetTest() : selector(std::make_unique<WidgetAttributes>(), &ostrel_test::lightThemeAtTenPixels()) {
        container = adopt(selector.getShowable());
        selector.changeCallback = [this] { picks.push_back(selector.getValue()); };
    }

    // A pick with the keyboard, as the user makes it on the focused list.
    void userPicksNext() { QTest::keyClick(selector.comboBox, Qt::Key_Down); }
    // On a closed combo box the arrow keys move the current entry by one, without opening the
    // list.
    void userPicksPrevious() { QTest::keyClick(selector.comboBox, Qt::Key_Up); }

    QtSelectorWidget selector;
    // Declared after the selector and so destroyed before it, which means the selector must cope
    // with losing its widgets first.
    std::unique_ptr<QWidget> container;
    std::vector<std::string> picks;
};

TEST_F(QtSelectorWidgetTest, IsAnEmptyStyledListInItsContainer) {
    EXPECT_EQ(container->parent(), nullptr);
    EXPECT_EQ(selector.comboBox->parentWidget(), container.get());
    EXPECT_EQ(container->layout()->itemAt(0)->widget(), selector.comboBox.data());
    EXPECT_EQ(selector.getIndex(), -1);
    EXPECT_EQ(selector.getValue(), "");
    EXPECT_TRUE(selector.getValueList().empty());
    EXPECT_TRUE(selector.comboBox->isEnabled());
    EXPECT_EQ(selector.comboBox->styleSheet().toStdString(), expectedStyle(true));
    // A sheet on the container would cascade into the combo box and mix with the one checked
    // above.
    EXPECT_TRUE(container->styleSheet().isEmpty());
}

TEST_F(QtSelectorWidgetTest, SizesAndMarginsComeFromTheAttributes) {
    // In pixels at 10 pixels a layout unit.
    for (float width : {-1.0f, 0.0f, 15.5f}) {
        SCOPED_TRACE(width);
        auto look = std::make_unique<WidgetAttributes>();
        look->width = width;
        look->paddingTop = 1.0f;
        look->paddingLeft = 2.0f;
        look->paddingBottom = 0.5f;
        look->paddingRight = 0.0f;
        QtSelectorWidget sized(std::move(look), &ostrel_test::lightThemeAtTenPixels());
        auto box = adopt(sized.getShowable());
        // Only a positive width limits the container: 15.5 units give 155 pixels. Zero counts as
        // free here, unlike for the icon button, where it is a fixed size.
        EXPECT_EQ(box->maximumWidth(), width > 0 ? 155 : QWIDGETSIZE_MAX);
        // QMargins takes left, top, right, bottom, so the paddings 2, 1, 0 and 0.5 appear as 20,
        // 10, 0 and 5.
        EXPECT_EQ(box->layout()->contentsMargins(), QMargins(20, 10, 0, 5));
    }
}

TEST_F(QtSelectorWidgetTest, FillingSelectsTheFirstEntryAndWidensToTheWidestWithoutTellingTheOwner) {
    // Must be the combo box's own font, or the measured widths would not match its minimum width.
    const QFontMetrics metrics(selector.comboBox->font());
    // The same selector is refilled each time, so entries of the previous list must go. The rows
    // include an empty list, text outside ASCII and two equal entries.
    for (const std::vector<std::string>& values : std::vector<std::vector<std::string>>{
             {"A", "B"}, {}, {"Sample rate", "x", "Ünïcode wïdth"}, {"same", "same"}}) {
        SCOPED_TRACE(values.size());
        selector.setValueList(values);
        EXPECT_EQ(selector.getValueList(), values);
        ASSERT_EQ(selector.comboBox->count(), static_cast<int>(values.size()));
        int widest = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(selector.comboBox->itemText(static_cast<int>(i)).toStdString(), values[i]);
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(values[i])));
        }
        // The widest text plus a fixed 30 pixels: a widest entry of 40 gives 70, and an empty list
        // gives just 30. The width must therefore also shrink again when a list of shorter texts
        // follows.
        EXPECT_EQ(selector.comboBox->minimumWidth(), widest + 30);
        EXPECT_EQ(selector.getIndex(), values.empty() ? -1 : 0);
        EXPECT_EQ(selector.getValue(), values.empty() ? "" : values.front());
        EXPECT_EQ(selector.getString(), selector.getValue());
    }
    // Filling moved the index between -1 and 0 several times, yet no change was reported.
    EXPECT_TRUE(picks.empty());
}

TEST_F(QtSelectorWidgetTest, TheProgramsSelectionsStayInRangeAndTellNoOne) {
    // "B" occurs twice and "b" differs from it only in case, so both the case-sensitive match and
    // the choice among equal entries can be seen in the index.
    selector.setValueList({"A", "B", "b", "B"});
    struct Step {
        const char* what;
        std::function<void()> run;
        int index;
    };
    // The steps build on each other. With four entries the valid indexes are 0 to 3, so 4 and -1
    // leave the 1 from the first step. Later "b" gives 2, "B" goes back to 1 and not to 3, and the
    // two texts without a match keep 1.
    const std::vector<Step> steps{
        {"setItem(1)", [&] { selector.setItem(1); }, 1},
        {"setItem(4) is past the end", [&] { selector.setItem(4); }, 1},
        {"setItem(-1) is before the start", [&] { selector.setItem(-1); }, 1},
        {"setItem(0)", [&] { selector.setItem(0); }, 0},
        {"set is case-sensitive", [&] { selector.set("b"); }, 2},
        {"set picks the first of equal entries", [&] { selector.set("B"); }, 1},
        {"set without a match", [&] { selector.set("C"); }, 1},
        {"set with an empty text", [&] { selector.set(""); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(selector.getIndex(), step.index);
        EXPECT_EQ(selector.getValue(), selector.getValueList()[static_cast<std::size_t>(step.index)]);
    }
    EXPECT_TRUE(picks.empty());
}

TEST_F(QtSelectorWidgetTest, AUsersPickTellsTheOwnerOnceAndOnlyWhenTheEntryChanges) {
    container->show();
    // Needed before the popup is opened further down, which is placed relative to the visible
    // combo box.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(container.get()));
    selector.setValueList({"A", "B", "C"});
    // Filling selected "A" silently, so the first step down lands on "B" and is the first thing
    // recorded.
    userPicksNext();
    EXPECT_EQ(picks, std::vector<std::string>{"B"});
    userPicksNext();
    userPicksPrevious();
    EXPECT_EQ(picks, (std::vector<std::string>{"B", "C", "B"}));

    // Picking the current entry from the open list changes nothing.
    picks.clear();
    selector.comboBox->showPopup();
    QAbstractItemView* list = selector.comboBox->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // Row 1 is "B", where the previous keys ended. The rectangle is in viewport coordinates, which
    // is why the click goes to the viewport and not to the list itself.
    const QRect current = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, current.center());
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(selector.getIndex(), 1);

    // Without a callback a pick is just a pick.
    selector.changeCallback = nullptr;
    // From 1 to 2: the selection still moves when there is nobody to tell.
    userPicksNext();
    EXPECT_EQ(selector.getIndex(), 2);
}

TEST_F(QtSelectorWidgetTest, DisablingGreysTheListAndEnablingRestoresItKeepingTheEntries) {
    selector.setValueList({"A", "B"});
    // Not the first entry, because refilling the list would select that one; an index still at 1
    // afterwards shows the list was left alone.
    selector.setItem(1);
    selector.disable();
    EXPECT_FALSE(selector.enabled);
    EXPECT_FALSE(selector.comboBox->isEnabled());
    EXPECT_EQ(selector.comboBox->styleSheet().toStdString(), expectedStyle(false));
    selector.enable();
    EXPECT_TRUE(selector.enabled);
    EXPECT_TRUE(selector.comboBox->isEnabled());
    EXPECT_EQ(selector.comboBox->styleSheet().toStdString(), expectedStyle(true));
    EXPECT_EQ(selector.getIndex(), 1);
    EXPECT_EQ(selector.getValueList(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(picks.empty());
}

// The list belongs to its Qt parent and may outlive the selector, and the other way round.
TEST(QtSelectorWidget, NeitherSideReachesTheOtherOnceGone) {
    int picks = 0;
    auto selector = std::make_unique<QtSelectorWidget>(std::make_unique<WidgetAttributes>(), &lightTheme());
    auto container = adopt(selector->getShowable());
    // A QPointer turns null if the list is deleted, so it does not dangle should the selector's
    // end take the list along.
    QPointer<QComboBox> list = selector->comboBox;
    selector->setValueList({"A", "B", "C"});
    selector->changeCallback = [&picks] { ++picks; };
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(picks, 1);
    selector.reset();
    // The list is still alive and handles the key. Its index going from 1 to 2 shows the key
    // worked, so the unchanged count means the callback is really cut off.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(list->currentIndex(), 2);

    QtSelectorWidget orphan(std::make_unique<WidgetAttributes>(), &lightTheme());
    // Deletes the combo box too, as a child of the container. The calls that follow must do
    // without any widget.
    delete static_cast<QWidget*>(orphan.getShowable());
    EXPECT_EQ(orphan.getShowable(), nullptr);
    orphan.setValueList({"A"});
    orphan.setItem(0);
    orphan.set("A");
    orphan.disable();
    orphan.enable();
    EXPECT_EQ(orphan.getIndex(), -1);
    EXPECT_EQ(orphan.getValue(), "");
    // The entries come from the selector's own copy, which outlives the combo box; index and value
    // depend on the widget and fall back to -1 and an empty text.
    EXPECT_EQ(orphan.getValueList(), std::vector<std::string>{"A"});
}

} // namespace
