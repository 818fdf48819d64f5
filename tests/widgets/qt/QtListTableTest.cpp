/*
 * Drives a list table through mouse and key events and checks its layout, colours, switches and
 * in-place editing. The fixture builds a table in a shown window, and its edit callback appends to
 * two lists that the tests compare against. Row 0 is the header, so the first row of input is
 * table row 1, both in the cell helpers and in the reported edits. The helpers cast a cell to its
 * concrete type to reach its label, line edit or switch button.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/table/QtListTableWidget.h"

namespace {

using ostrel_test::showActive;
using ostrel_test::ThemedClockManager;
using Edit = std::pair<int, int>;

// Each column gives a title, a cell kind, an alignment and a width in layout units; -1 leaves the
// width free, so the switch column takes what the 14 + 10 + 8 units before it leave over.
QtListTableSpec configurationColumns() {
    return {{
        {"Name", "text", "left", 14},
        {"Value", "editable_text", "right", 10},
        {"Default", "text", "centre", 8},
        {"Logged", "switch", "centre", -1},
    }};
}

// The last value of each row drives a switch: "1" and "true" both start on, "0" starts off.
std::vector<QtListTableRowValue> signalRows() {
    return {
        {{"V_dc", "400", "400", "1"}},
        {{"I_ref", "12.5", "10", "0"}},
        {{"K_p", "0.3", "0.3", "true"}},
    };
}

// A table in a shown window, its edits noted as (row, column) with the cell's value when the report came.
class ListTableTest : public testing::Test {
protected:
    // May be called more than once in a test: the new window replaces the old one, and table is
    // pointed at the new table. The lists of edits are not emptied here, so a test that rebuilds
    // and then checks them has to clear them itself.
    void build(QtListTableSpec spec, const std::vector<QtListTableRowValue>& rows) {
        window = std::make_unique<QWidget>();
        auto* column = new QtVBoxLayoutNM(window.get());
        table = new QtListTableWidget(nullptr, std::move(spec), rows, manager);
        column->addWidget(static_cast<QWidget*>(table->getShowable()));
        window->resize(50 * manager.getmPx(), 20 * manager.getmPx());
        ASSERT_NO_FATAL_FAILURE(showActive(*window));
        // The value is read inside the callback, so valuesAtReport shows whether the cell had
        // already changed when the report was made. The callback is set last, once the table is
        // shown.
        table->editCallback = [this](int row, int column) {
            edits.emplace_back(row, column);
            valuesAtReport.push_back(cell(row, column)->getValue());
        };
    }

    // column counts the cells the row really has, which differs from the column of the spec when
    // an earlier column made no cell. at() throws on a bad index instead of reading past the end.
    QtListTableItem* cell(int row, int column) {
        return table->rows.at(static_cast<std::size_t>(row))->cells.at(static_cast<std::size_t>(column));
    }
    // Null for a header or switch cell, so the result can only be used on a text column of a data
    // row.
    QtListTableTextItem* textCell(int row, int column) { return dynamic_cast<QtListTableTextItem*>(cell(row, column)); }
    QtListTableSwitchItem* switchCell(int row, int column) {
        return dynamic_cast<QtListTableSwitchItem*>(cell(row, column));
    }
    QWidget* switchPicture(int row, int column) {
        return static_cast<QWidget*>(switchCell(row, column)->button->getShowable());
    }
    std::string colour(const std::string& name) { return manager.getColor(name)->getRawStr(); }

    // The label of a header or text cell, and its line edit.
    QWidget* textCellOrTitle(int row, int column) {
        // Header titles and text cells are different types that both hold an editable label, so
        // the title cast is tried first. A switch cell is neither and must not be asked for.
        if (auto* title = dynamic_cast<QtListTableTitleItem*>(cell(row, column))) {
            return title->label->label;
        }
        return textCell(row, column)->label->label;
    }
    QWidget* textCellOrTitleEditor(int row, int column) {
        if (auto* title = dynamic_cast<QtListTableTitleItem*>(cell(row, column))) {
            return title->label->lineEdit;
        }
        return textCell(row, column)->label->lineEdit;
    }

    // Both halves must agree: the line edit is shown and the label hidden. isVisible() is also
    // false under a hidden window, so the window has to be shown first.
    bool editing(QtListTableTextItem* text) {
        return text->label->lineEdit->isVisible() && !text->label->label->isVisible();
    }

    // Declared before window, so it is destroyed after it and outlives the table built with it.
    ThemedClockManager manager;
    std::unique_ptr<QWidget> window;
    QtListTableWidget* table = nullptr;
    std::vector<Edit> edits;
    std::vector<std::string> valuesAtReport;
};

TEST_F(ListTableTest, HeaderThenRowsInAlternatingColours) {
    const struct { std::size_t rows; } cases[] = {{0}, {1}, {3}, {4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        std::vector<QtListTableRowValue> values;
        for (std::size_t i = 0; i < c.rows; ++i) {
            values.push_back({{"s" + std::to_string(i), "1", "1", "0"}});
        }
        build(configurationColumns(), values);
        ASSERT_EQ(table->rows.size(), c.rows + 1);
        EXPECT_EQ(table->objectName(), "ListTableMainWidget");
        EXPECT_EQ(table->styleSheet().toStdString(),
                  "QWidget#ListTableMainWidget{background-color: " + colour("background") + ";}");
        for (std::size_t i = 0; i < table->rows.size(); ++i) {
            SCOPED_TRACE(i);
            QtListTableRow* row = table->rows[i];
            // Row 0 is the header and stays light; after it the even rows are dark, so with four
            // data rows the dark ones are 2 and 4.
            const bool dark = i >= 1 && i % 2 == 0;
            EXPECT_EQ(row->darkRow, dark);
            EXPECT_EQ(row->styleSheet().toStdString(),
                      "background-color: " + colour(dark ? "list_dark" : "background") + ";");
            EXPECT_EQ(row->objectName(), "ListTableRow");
            EXPECT_EQ(row->height(), 3 * manager.getmPx());
            ASSERT_EQ(row->cells.size(), 4u);
            // Rows stack from the top, in order.
            EXPECT_EQ(row->y(), static_cast<int>(i) * 3 * manager.getmPx());
        }
        std::vector<std::string> header;
        for (QtListTableItem* title : table->rows[0]->cells) {
            EXPECT_NE(dynamic_cast<QtListTableTitleItem*>(title), nullptr);
            header.push_back(title->getValue());
        }
        EXPECT_EQ(header, (std::vector<std::string>{"Name", "Value", "Default", "Logged"}));
        if (c.rows > 0) {
            EXPECT_EQ(cell(1, 0)->getValue(), "s0");
            EXPECT_NE(dynamic_cast<QtListTableSwitchItem*>(cell(1, 3)), nullptr);
        }
    }
}

// A value turns the switch on only as exactly "1" or "true": case and a leading space matter.
// Reading it back gives "1" or "0", so "true" comes back as "1".
TEST_F(ListTableTest, SwitchesAreOnOnlyForOneAndTrueAndAPressFlipsAndReports) {
    const struct {
        const char* value;
        bool on;
    } values[] = {{"1", true},    {"true", true}, {"0", false},    {"TRUE", false},
                  {"yes", false}, {"", false},    {"True", false}, {" 1", false}};
    build({{{"Name", "text", "left", 10}, {"Logged", "switch", "centre", -1}}},
          {{{"a", "0"}}, {{"b", "0"}}, {{"c", "0"}}});
    QtListTableSwitchItem* second = switchCell(2, 1);
    for (const auto& v : values) {
        SCOPED_TRACE(v.value);
        second->setValue(v.value);
        EXPECT_EQ(second->on, v.on);
        EXPECT_EQ(second->getValue(), v.on ? "1" : "0");
        EXPECT_EQ(second->button->getIcon(), v.on ? "switch_on" : "switch_off");
    }
    EXPECT_TRUE(edits.empty());

    // The second data row's switch: row 2, column 1, reported after the cell has flipped.
    second->setValue("0");
    QTest::mouseClick(switchPicture(2, 1), Qt::LeftButton);
    QTest::mouseClick(switchPicture(2, 1), Qt::LeftButton);
    EXPECT_EQ(edits, (std::vector<Edit>{{2, 1}, {2, 1}}));
    EXPECT_EQ(valuesAtReport, (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(second->button->getIcon(), "switch_off");
    // The other switches stay as they were; a right press does nothing.
    QTest::mouseClick(switchPicture(1, 1), Qt::RightButton);
    EXPECT_EQ(switchCell(1, 1)->getValue(), "0");
    EXPECT_EQ(switchCell(3, 1)->getValue(), "0");
    EXPECT_EQ(edits.size(), 2u);
}

// Each case opens the field at row 1, column 1, types over "400", ends the edit in one way and
// checks both the stored value and the report.
TEST_F(ListTableTest, ReturnOrEnterKeepsAnEditEverythingElseDropsIt) {
    enum class End { Return, Enter, Escape, EmptySpace, Header, ReadOnlyCell, OtherRow, Switch };
    const struct {
        const char* name;
        End end;
        bool kept;
    } cases[] = {
        {"Return", End::Return, true},
        {"Enter", End::Enter, true},
        {"Escape", End::Escape, false},
        {"click on empty table space", End::EmptySpace, false},
        {"click on the header", End::Header, false},
        {"click on a read-only cell", End::ReadOnlyCell, false},
        {"click on another row's empty part", End::OtherRow, false},
        {"click on another row's switch", End::Switch, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edits.clear();
        valuesAtReport.clear();
        build(configurationColumns(), signalRows());
        QtListTableTextItem* value = textCell(1, 1);
        ClickableLabel* label = value->label->label;
        QtLineEdit* editor = value->label->lineEdit;

        QTest::mouseClick(label, Qt::LeftButton);
        ASSERT_TRUE(editing(value));
        ASSERT_TRUE(editor->hasFocus());
        // Opening selects the whole text, so typing "415.5" replaces "400" instead of adding to
        // it.
        EXPECT_EQ(editor->selectedText(), "400");
        QTest::keyClicks(editor, "415.5");
        // A click on the field being edited keeps it open.
        QTest::mouseClick(editor, Qt::LeftButton);
        ASSERT_TRUE(editing(value));

        switch (c.end) {
        case End::Return:
            QTest::keyClick(editor, Qt::Key_Return);
            break;
        case End::Enter:
            // The keypad's Enter is a separate key from Return and comes with the keypad modifier,
            // as it would from a real keyboard.
            QTest::keyClick(editor, Qt::Key_Enter, Qt::KeypadModifier);
            break;
        case End::Escape:
            QTest::keyClick(editor, Qt::Key_Escape);
            break;
        case End::EmptySpace: {
            // Header and rows take 12 of the window's 20 units, so a point two pixels above the
            // bottom edge lies below them. The null childAt() confirms that the click lands on the
            // table itself.
            const QPoint below(table->width() / 2, table->height() - 2);
            ASSERT_EQ(table->childAt(below), nullptr);
            QTest::mouseClick(table, Qt::LeftButton, Qt::NoModifier, below);
            break;
        }
        case End::Header:
            QTest::mouseClick(textCellOrTitle(0, 1), Qt::LeftButton);
            break;
        case End::ReadOnlyCell:
            QTest::mouseClick(textCell(2, 2)->label->label, Qt::LeftButton);
            break;
        case End::OtherRow: {
            QWidget* row = table->rows[3];
            QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(row->width() - 2, row->height() / 2));
            break;
        }
        case End::Switch:
            QTest::mouseClick(switchPicture(2, 3), Qt::LeftButton);
            break;
        }
        if (c.end == End::Switch) {
            // The switch takes its press for itself: it flips and reports, and the field stays open.
            EXPECT_EQ(edits, (std::vector<Edit>{{2, 3}}));
            EXPECT_TRUE(editing(value));
            // Escape then drops the typed "415.5" and the cell still holds "400". The checks below
            // expect no report from (2, 3), so this case skips them.
            QTest::keyClick(editor, Qt::Key_Escape);
            EXPECT_EQ(value->getValue(), "400");
            continue;
        }
        EXPECT_FALSE(editing(value));
        EXPECT_FALSE(editor->hasFocus());
        EXPECT_EQ(value->getValue(), c.kept ? "415.5" : "400");
        EXPECT_EQ(edits, (c.kept ? std::vector<Edit>{{1, 1}} : std::vector<Edit>{}));
        // The cell shows the new text by the time the owner hears of it.
        EXPECT_EQ(valuesAtReport, c.kept ? std::vector<std::string>{"415.5"} : std::vector<std::string>{});
        // Keys typed once the field has closed go nowhere near it.
        QTest::keyClicks(nullptr, "77");
        // The cast picks the QWidget overload, which a bare nullptr leaves ambiguous. With no
        // target the key goes to whatever widget has the focus.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        EXPECT_EQ(value->getValue(), c.kept ? "415.5" : "400");
        EXPECT_EQ(edits.size(), c.kept ? 1u : 0u);
    }
}

TEST_F(ListTableTest, OnlyEditableCellsOpenAndAnUnchangedConfirmStillReports) {
    build(configurationColumns(), signalRows());
    // Header and read-only cells never edit.
    for (QWidget* target : {textCellOrTitle(0, 1), static_cast<QWidget*>(textCell(2, 0)->label->label.data()),
                            static_cast<QWidget*>(textCell(2, 2)->label->label.data())}) {
        QTest::mouseClick(target, Qt::LeftButton);
        QTest::mouseDClick(target, Qt::LeftButton);
    }
    // Columns 0 and 2 are the read-only text ones, and row 0 adds their titles. isHidden() asks
    // about the line edit itself, whether or not its window is shown.
    for (int row = 0; row <= 3; ++row) {
        for (int column : {0, 2}) {
            EXPECT_TRUE(static_cast<QWidget*>(textCellOrTitleEditor(row, column))->isHidden()) << row << column;
        }
    }
    EXPECT_TRUE(edits.empty());

    // Return without typing counts as a confirm: row 3 reports although "0.3" stays "0.3".
    QtListTableTextItem* value = textCell(3, 1);
    QTest::mouseClick(value->label->label, Qt::LeftButton);
    QTest::keyClick(value->label->lineEdit, Qt::Key_Return);
    EXPECT_EQ(edits, (std::vector<Edit>{{3, 1}}));
    EXPECT_EQ(value->getValue(), "0.3");

    // Opening a second field drops the first.
    QTest::mouseClick(textCell(1, 1)->label->label, Qt::LeftButton);
    QTest::keyClicks(textCell(1, 1)->label->lineEdit, "9");
    QTest::mouseClick(textCell(2, 1)->label->label, Qt::LeftButton);
    EXPECT_FALSE(editing(textCell(1, 1)));
    EXPECT_TRUE(editing(textCell(2, 1)));
    EXPECT_EQ(textCell(1, 1)->getValue(), "400");
    QTest::keyClick(textCell(2, 1)->label->lineEdit, Qt::Key_Escape);
    // Still the one edit from row 3: neither the dropped "9" nor the Escape adds a report.
    EXPECT_EQ(edits.size(), 1u);
}

// The kind "memo" makes no cell, yet its value is still used up: "ignored" is skipped and "1.0"
// lands in cell 1, not in cell 2. A fifth value has no column and is left out.
TEST_F(ListTableTest, AColumnOfUnknownKindHasAHeaderButNoCells) {
    build({{{"Name", "text", "left", 10},
            {"Note", "memo", "left", 10},
            {"Value", "editable_text", "left", 10},
            {"On", "switch", "left", -1}}},
          {{{"a", "ignored", "1.0", "1", "beyond the columns"}}, {{"b", "ignored", "2.0", "0"}}});
    EXPECT_EQ(table->rows[0]->cells.size(), 4u);
    ASSERT_EQ(table->rows[1]->cells.size(), 3u);
    EXPECT_EQ(cell(1, 1)->getValue(), "1.0");
    EXPECT_EQ(cell(1, 2)->getValue(), "1");
    EXPECT_EQ(table->createRowItem("memo", "left", 10, "x"), nullptr);
    // The columns to its right report one position further left.
    QTest::mouseClick(switchPicture(2, 2), Qt::LeftButton);
    QTest::mouseClick(textCell(1, 1)->label->label, Qt::LeftButton);
    QTest::keyClick(textCell(1, 1)->label->lineEdit, Qt::Key_Return);
    EXPECT_EQ(edits, (std::vector<Edit>{{2, 2}, {1, 1}}));
}

TEST_F(ListTableTest, ARowShortOfValuesShowsEmptyCells) {
    build(configurationColumns(), {{{"only a name"}}});
    EXPECT_EQ(cell(1, 0)->getValue(), "only a name");
    EXPECT_EQ(cell(1, 1)->getValue(), "");
    // An absent value acts as an empty string, which a switch reads as off, hence "0".
    EXPECT_EQ(cell(1, 3)->getValue(), "0");
}

TEST_F(ListTableTest, CellsAreSizedInLayoutUnitsAndPlacedByTheirAlignment) {
    build(configurationColumns(), signalRows());
    const int mPx = manager.getmPx();
    const struct {
        int column;
        int width;
        const char* alignment;
    } cases[] = {{0, 14, "left"}, {1, 10, "right"}, {2, 8, "centre"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        for (int row : {0, 1}) {
            QtListTableItem* item = cell(row, c.column);
            QtEditableLabel* editable = row == 0 ? dynamic_cast<QtListTableTitleItem*>(item)->label.get()
                                                 : dynamic_cast<QtListTableTextItem*>(item)->label.get();
            QWidget* inner = static_cast<QWidget*>(editable->getShowable());
            EXPECT_EQ(item->width(), c.width * mPx);
            EXPECT_EQ(item->height(), 3 * mPx);
            // The label is two units narrower than its cell, one unit in from either side.
            EXPECT_EQ(inner->width(), (c.width - 2) * mPx);
            EXPECT_EQ(inner->x(), mPx);
            // A title gives up one pixel of height to the line drawn below it.
            EXPECT_EQ(inner->height(), row == 0 ? 3 * mPx - 1 : 3 * mPx);
        }
        // alignment() also carries the vertical flag, which the mask removes before the
        // comparison.
        const Qt::Alignment horizontal = textCell(1, c.column)->label->label->alignment() & Qt::AlignHorizontal_Mask;
        const std::string word = c.alignment;
        EXPECT_EQ(horizontal, word == "left" ? Qt::AlignLeft : word == "right" ? Qt::AlignRight : Qt::AlignHCenter);
    }
    // A free-width switch cell sits in the middle of what is left of the row.
    QtListTableSwitchItem* on = switchCell(1, 3);
    QWidget* picture = switchPicture(1, 3);
    // Halving whole pixels can lose one on odd widths, so the centres may differ by 1.
    EXPECT_NEAR(picture->x() + picture->width() / 2, on->width() / 2, 1);
    EXPECT_EQ(on->x(), (14 + 10 + 8) * mPx);

    // Header lines: below every title, and to the left of all but the first.
    const std::string separator = colour("separator");
    for (int column = 0; column < 4; ++column) {
        const std::string sheet = cell(0, column)->styleSheet().toStdString();
        EXPECT_EQ(cell(0, column)->objectName(), "ListTableTitleItem");
        // The sheet is compared as one string; the left border is an optional middle part, and
        // both forms end in ";;}".
        EXPECT_EQ(sheet, "#ListTableTitleItem{border-bottom: 1px solid " + separator + ";" +
                             (column == 0 ? "" : "border-left: 1px solid " + separator + ";") + ";}");
    }
}

TEST_F(ListTableTest, RemarksSwitchTheTextCellsFontOnly) {
    build(configurationColumns(), signalRows());
    QtListTableTextItem* value = textCell(1, 1);
    // A copy, not a reference, so it keeps the unmarked font to compare with after the label
    // changes.
    const QFont plain = value->label->label->font();
    EXPECT_EQ(plain.weight(), 400);
    value->setRemark(true);
    EXPECT_EQ(value->label->label->font().weight(), 800);
    EXPECT_EQ(value->label->lineEdit->font(), plain);
    value->setRemark(false);
    EXPECT_EQ(value->label->label->font(), plain);

    // Nothing to mark on a header or a switch.
    auto* title = dynamic_cast<QtListTableTitleItem*>(cell(0, 1));
    const QFont titleFont = title->label->label->font();
    // setRemark() can be called on these cells too: the title keeps its font and the switch below
    // keeps its value.
    title->setRemark(true);
    EXPECT_EQ(title->label->label->font(), titleFont);
    switchCell(1, 3)->setRemark(true);
    EXPECT_EQ(switchCell(1, 3)->getValue(), "1");
    EXPECT_TRUE(edits.empty());
}

} // namespace
