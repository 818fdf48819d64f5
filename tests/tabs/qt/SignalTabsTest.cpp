/*
 * Drives the configuration and log setup tabs as a user would, with real Qt clicks and key
 * presses, and compares what the cells show with what the project's files hold afterwards. Each
 * fixture test opens a project with given file texts, builds a tab over one loaded resource, shows
 * it in a window and waits for its table. Only after that wait may the table be used, because the
 * rows arrive from a background read. Saving, refusing and failing are then judged from cells,
 * fonts, file entries and the messages collected by the fixture. The last test needs no project
 * and checks the layout of the error tab alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/NumberText.h"
#include "support/qt/QtDecimalCommaLocale.h"
#include "tabs/SignalTablesFixture.h"
#include "tabs/qt/config/QtConfigurationTab.h"
#include "tabs/qt/config/QtLogSetupTab.h"
#include "tabs/qt/error/QtResourceErrorTab.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/assets/QtFontAsset.h"

namespace {

using Entries = std::map<std::string, std::string>;
using ostrel_test::lightTheme;
using ostrel_test::showActive;

// The name must be one for which the light theme gives a QtFontAsset, since the cast result is
// dereferenced at once.
QFont themeFont(const std::string& name) {
    return dynamic_cast<const QtFontAsset*>(lightTheme().getFont(name))->getQFont();
}

// A resource tab shown in a window of its own, as the tab area would show it.
class SignalTabsTest : public signal_tables::SignalTablesTest {
protected:
    ~SignalTabsTest() override {
        // The window owns the tab's widget once shown; the tab goes first, as the tab cache drops it first.
        configurationTab.reset();
        logSetupTab.reset();
    }

    // The pointer must be the address of a QWidget, because a cast from void* checks nothing.
    // Adding it to the layout makes the window its parent. A second call in one test replaces the
    // window, which deletes the earlier one together with the widgets still in it.
    void show(void* showable) {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(static_cast<QWidget*>(showable));
        window->resize(1000, 400);
        // A fatal assertion leaves only the function it stands in, so helpers that can fail are
        // wrapped like this at each level; otherwise the caller would run on with a half-opened
        // tab.
        ASSERT_NO_FATAL_FAILURE(showActive(*window));
    }

    // The log setup is left without signals here, as only the configuration matters. Pass an
    // interface to replace the fixture's own set of signals, and with it the rows of the table.
    void openConfigurationTab(const std::string& configuration,
                              const std::string& interface = signal_tables::INTERFACE) {
        ASSERT_NO_FATAL_FAILURE(openProject(configuration, "signals: {}\n", interface));
        configurationTab = std::make_unique<QtConfigurationTab>(controller(), &lightTheme(),
                                                                load("configuration", "c1"), &core.accessories);
        ASSERT_NO_FATAL_FAILURE(show(configurationTab->getShowable()));
        // The rows come once the project's circuits have been read, in the background.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return configurationTab->table != nullptr && configurationTab->table->isVisible(); }, 30000));
    }
    void openLogSetupTab(const std::string& logSetup) {
        ASSERT_NO_FATAL_FAILURE(openProject("signals: {}\n", logSetup));
        logSetupTab =
            std::make_unique<QtLogSetupTab>(controller(), &lightTheme(), load("logsetup", "l1"), &core.accessories);
        ASSERT_NO_FATAL_FAILURE(show(logSetupTab->getShowable()));
        // qWaitFor runs the event loop while it polls, which lets the result of the background
        // read reach the tab. The null check stands first because there may be no table yet to ask
        // for its visibility.
        ASSERT_TRUE(QTest::qWaitFor([this] { return logSetupTab->table != nullptr && logSetupTab->table->isVisible(); },
                                    30000));
    }

    // Row 0 is the heading, so signals start at row 1. at() throws on a row or column that does
    // not exist, and a negative index becomes a huge one and throws as well.
    static QtListTableItem* cell(QtListTableWidget* table, int row, int column) {
        return table->rows.at(static_cast<std::size_t>(row))->cells.at(static_cast<std::size_t>(column));
    }
    static std::vector<std::string> rowTexts(QtListTableWidget* table, int row) {
        std::vector<std::string> texts;
        for (QtListTableItem* item : table->rows.at(static_cast<std::size_t>(row))->cells) {
            texts.push_back(item->getValue());
        }
        return texts;
    }
    // Gives null if the cell is not a text item. The row counts from the heading, so row 1 is the
    // first signal.
    QtListTableTextItem* valueCell(int row) {
        return dynamic_cast<QtListTableTextItem*>(cell(configurationTab->table, row, QtConfigurationTab::VALUE));
    }

    // The row's reason is drawn whole: its label is as wide as its text, the text is drawn to its end, and once the
    // user has scrolled to it nothing of it is cut off by the cell, the row, the table or the view.
    void expectWholeMessage(int row) {
        auto* message =
            dynamic_cast<QtListTableTextItem*>(cell(configurationTab->table, row, QtConfigurationTab::MESSAGE));
        ASSERT_NE(message, nullptr);
        QLabel* label = message->label->label;
        const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
        ASSERT_GE(label->contentsRect().width(), textWidth);

        // Scrolled to the right end, once the table has taken its new width.
        auto* area = static_cast<QScrollArea*>(configurationTab->getShowable());
        QScrollBar* across = area->horizontalScrollBar();
        // The rectangle the text covers, in the label's own coordinates, taking it to start at the
        // left edge of the contents.
        const QRect text(label->contentsRect().topLeft(), QSize(textWidth, label->contentsRect().height()));
        // visibleRegion leaves out what parent widgets clip away, so whatever remains after the
        // subtraction is text the user cannot see.
        const auto cut = [&] { return QRegion(text).subtracted(label->visibleRegion()); };
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Set again at each poll, because the maximum grows when the table takes its new
                // width; a single call could stop at the old end.
                across->setValue(across->maximum());
                return cut().isEmpty();
            },
            30000))
            << "cut off in the view";

        // The last letter is drawn: ink reaches the text's end.
        const QImage drawn = label->grab().toImage();
        // The top right corner stands for the background, which relies on no letter reaching that
        // pixel.
        const QRgb background = drawn.pixel(drawn.width() - 1, 0);
        // Ends up one past the rightmost column holding a pixel unlike the background, or 0 if
        // nothing was drawn.
        int inkEnd = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) != background) {
                    inkEnd = std::max(inkEnd, x + 1);
                }
            }
        }
        // One average character of slack, since a glyph need not fill its advance. With contents
        // starting at 0, a text 200 wide and an average of 7, ink has to reach at least 193.
        EXPECT_GE(inkEnd, label->contentsRect().left() + textWidth - label->fontMetrics().averageCharWidth());
        // Puts the view back at its left end, so that the next step does not start from wherever
        // this scrolling stopped.
        area->horizontalScrollBar()->setValue(0);
    }

    // Types into a value cell as the user does: a click opens it, the text replaces what it holds, Return keeps it.
    void type(int row, const std::string& text) {
        QtListTableTextItem* value = valueCell(row);
        QTest::mouseClick(value->label->label, Qt::LeftButton);
        // Proves that the click opened the editor before keys are sent to it; otherwise a later
        // mismatch would look like a refused value.
        ASSERT_TRUE(value->label->lineEdit->isVisible());
        QTest::keyClicks(value->label->lineEdit, QString::fromStdString(text));
        QTest::keyClick(value->label->lineEdit, Qt::Key_Return);
    }

    // Members are destroyed in reverse order of declaration, so the window would go before the
    // tabs if the destructor did not reset them by hand.
    std::unique_ptr<QtConfigurationTab> configurationTab;
    std::unique_ptr<QtLogSetupTab> logSetupTab;
    std::unique_ptr<QWidget> window;
};

TEST_F(SignalTabsTest, TheConfigurationTableShowsTheWritablePublicSignalsWithTheirValues) {
    ASSERT_NO_FATAL_FAILURE(openConfigurationTab("signals:\n  a: 1234\n  gone: 5\n"));
    QtListTableWidget* table = configurationTab->table;
    ASSERT_NE(table, nullptr);
    // The page sits in the scroll area that the tab hands out.
    auto* scrollArea = static_cast<QScrollArea*>(configurationTab->getShowable());
    EXPECT_EQ(scrollArea->widget(), configurationTab->page.data());

    // The heading and five signals. "gone" is set in the file but gets no row, and the last check
    // of this test shows that opening the tab leaves it in the file.
    ASSERT_EQ(table->rows.size(), 6u);
    EXPECT_EQ(rowTexts(table, 0), (std::vector<std::string>{"Signal", "Value", "Default Value", "Units", "", ""}));
    // "B" comes before "a" because capitals sort ahead of small letters in byte order.
    EXPECT_EQ(rowTexts(table, 1), (std::vector<std::string>{"B", "0.50", "0.50", "V", "", ""}));
    // 1234 is shown with three significant digits as 1.23e3, so the cell alone does not tell the
    // exact value.
    EXPECT_EQ(rowTexts(table, 2), (std::vector<std::string>{"a", "1.23e3", "1.0", "V", "", ""}));
    EXPECT_EQ(rowTexts(table, 3), (std::vector<std::string>{"ab", "7.0", "7.0", "", "", ""}));
    // The value that differs from its default is marked; the exact value is in its tool tip.
    EXPECT_EQ(valueCell(2)->label->label->font(), themeFont("table_remark"));
    EXPECT_EQ(valueCell(1)->label->label->font(), themeFont("table_text"));
    EXPECT_EQ(valueCell(2)->toolTip(), "1234");
    EXPECT_EQ(text("configuration", "c1"), "signals:\n  a: 1234\n  gone: 5\n");
}

TEST_F(SignalTabsTest, AnEditIsSavedARefusedOneIsUndoneAndSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(openConfigurationTab("signals:\n  a: 3\n"));

    ASSERT_NO_FATAL_FAILURE(type(1, "1500"));
    EXPECT_EQ(valueCell(1)->getValue(), "1.50e3");
    EXPECT_EQ(valueCell(1)->label->label->font(), themeFont("table_remark"));
    // The file held only "a" before this edit. Five entries now mean that a save also writes the
    // signals nobody touched.
    Entries saved = entries("configuration", "c1");
    EXPECT_EQ(saved.at("B"), "1500");
    EXPECT_EQ(saved.at("a"), "3");
    EXPECT_EQ(saved.size(), 5u);

    // Back to the default: no remark.
    ASSERT_NO_FATAL_FAILURE(type(1, "0.5"));
    EXPECT_EQ(valueCell(1)->label->label->font(), themeFont("table_text"));

    // The raw text is kept, not just the entries, so that even a rewrite with equal values would
    // be noticed after the two refusals.
    const std::string before = text("configuration", "c1");
    // Starts with a valid number on purpose: reading only the leading 3 would wrongly accept it.
    ASSERT_NO_FATAL_FAILURE(type(2, "3 volts?"));
    EXPECT_EQ(cell(configurationTab->table, 2, QtConfigurationTab::MESSAGE)->getValue(),
              "\"3 volts?\" is not a number.");
    ASSERT_NO_FATAL_FAILURE(type(2, "abc"));
    EXPECT_EQ(valueCell(2)->getValue(), "3.0");
    EXPECT_EQ(cell(configurationTab->table, 2, QtConfigurationTab::MESSAGE)->getValue(), "\"abc\" is not a number.");
    EXPECT_EQ(text("configuration", "c1"), before);
    EXPECT_EQ(entries("configuration", "c1").at("a"), "3");

    ASSERT_NO_FATAL_FAILURE(type(2, "4"));
    EXPECT_EQ(cell(configurationTab->table, 2, QtConfigurationTab::MESSAGE)->getValue(), "");
    EXPECT_EQ(entries("configuration", "c1").at("a"), "4");
    // Refusals are told in the row alone; none of them may also raise a message through the
    // accessories.
    EXPECT_TRUE(core.accessories.messages.empty());
}

// A German user's decimal comma, a unit or a second number after the value: the text is refused in the row with
// the reason, and the file keeps its value; nothing is cut to the number the text starts with.
TEST_F(SignalTabsTest, ATypedValueMustBeWhollyANumberWrittenWithAPoint) {
    // Made before the tab and alive to the end of the test, so that reading, showing, typing and
    // saving all happen under it.
    ostrel_test::QtDecimalCommaLocale german;
    ASSERT_NO_FATAL_FAILURE(openConfigurationTab("signals:\n  a: 3\n"));
    const std::string before = text("configuration", "c1");
    // The expected text for "2,5" is asked of the number reader itself, so this row checks that
    // the tab passes on the reader's reason, whatever its wording.
    const struct {
        int row;
        const char* typed;
        std::string said;
    } refused[] = {
        {2, "2,5", ostrel::number_text::readTypedNumber("2,5").problem},
        {2, "2.5x", "\"2.5x\" is not a number."},
        {2, "1/2", "\"1/2\" is not a number."},
        {2, "-inf", "\"-inf\" is not a number."},
        {3, "7.9", "\"7.9\" is not a whole number."}, // the integer signal "ab"
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        // Read before typing, as the cell must return to exactly this text after the refusal.
        const std::string shown = valueCell(c.row)->getValue();
        ASSERT_NO_FATAL_FAILURE(type(c.row, c.typed));
        EXPECT_EQ(cell(configurationTab->table, c.row, QtConfigurationTab::MESSAGE)->getValue(), c.said);
        EXPECT_TRUE(cell(configurationTab->table, c.row, QtConfigurationTab::MESSAGE)->isVisible());
        ASSERT_NO_FATAL_FAILURE(expectWholeMessage(c.row));
        EXPECT_EQ(valueCell(c.row)->getValue(), shown);
        EXPECT_EQ(text("configuration", "c1"), before);
    }
    ASSERT_NO_FATAL_FAILURE(type(2, "2.5"));
    EXPECT_EQ(cell(configurationTab->table, 2, QtConfigurationTab::MESSAGE)->getValue(), "");
    // Compared as a number, so the test does not fix how the digits are written in the file.
    EXPECT_NEAR(ostrel_test::leadingNumber(entries("configuration", "c1").at("a")), 2.5, 1e-4);
    EXPECT_TRUE(core.accessories.messages.empty());
}

TEST_F(SignalTabsTest, TypedValuesShowInEngineeringFormAndAreMarkedWhenTheyShowOtherThanTheDefault) {
    ASSERT_NO_FATAL_FAILURE(openConfigurationTab("signals: {}\n", R"(translators:
  - name: gain
    type: Voltage
    address: 1
    default_value: 1230
    w: true
    public: true
)"));
    struct Case {
        std::string typed;
        std::string shown;
        bool marked;
    };
    // The mark follows the shown text, not the exact value. With a default of 1230, typing 1234
    // shows 1.23e3 just like the default and stays unmarked, while 1240 shows 1.24e3 and is
    // marked. The file receives the typed text in each case, so 1234 is not rounded there.
    for (const Case& c : std::vector<Case>{{"1234", "1.23e3", false},
                                           {"-1500", "-1500.0", true},
                                           {"1240", "1.24e3", true},
                                           {"1230", "1.23e3", false}}) {
        SCOPED_TRACE(c.typed);
        ASSERT_NO_FATAL_FAILURE(type(1, c.typed));
        EXPECT_EQ(valueCell(1)->getValue(), c.shown);
        EXPECT_EQ(valueCell(1)->label->label->font(), themeFont(c.marked ? "table_remark" : "table_text"));
        EXPECT_EQ(entries("configuration", "c1").at("gain"), c.typed);
    }
    EXPECT_EQ(rowTexts(configurationTab->table, 1)[2], "1.23e3");
}

TEST_F(SignalTabsTest, AFailedSaveIsShownToTheUserAndTheCellKeepsItsValue) {
    ASSERT_NO_FATAL_FAILURE(openConfigurationTab("signals:\n  a: 3\n"));
    // Blocked only after the tab is open, because the project's files have to be written first.
    blockWrites("configuration");
    ASSERT_NO_FATAL_FAILURE(type(2, "8"));
    ASSERT_EQ(core.accessories.messages.size(), 1u);
    EXPECT_EQ(core.accessories.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(valueCell(2)->getValue(), "3.0");
    // Still marked, because the value that stayed, 3, differs from the default of 1.0.
    EXPECT_EQ(valueCell(2)->label->label->font(), themeFont("table_remark"));
}

TEST_F(SignalTabsTest, AFailedSwitchIsShownToTheUserAndTheSwitchGoesBack) {
    ASSERT_NO_FATAL_FAILURE(openLogSetupTab("signals: {}\n"));
    blockWrites("logsetup");
    auto* logged = dynamic_cast<QtListTableSwitchItem*>(cell(logSetupTab->table, 2, QtLogSetupTab::LOGGED));
    ASSERT_NE(logged, nullptr);
    // The starting state matters: were the switch off at first, finding it on at the end would not
    // show that it went back. Row 2 is "a", on by its default.
    ASSERT_TRUE(logged->on);
    QTest::mouseClick(static_cast<QWidget*>(logged->button->getShowable()), Qt::LeftButton);
    EXPECT_EQ(core.accessories.messages.size(), 1u);
    EXPECT_TRUE(logged->on);
    // The flag and the picture are checked apart, since either could go back without the other.
    EXPECT_EQ(logged->button->getIcon(), "switch_on");
}

TEST_F(SignalTabsTest, TheLogSetupSwitchesWriteOneOrZero) {
    ASSERT_NO_FATAL_FAILURE(openLogSetupTab("signals:\n  enable: \"true\"\n  gone: \"1\"\n"));
    QtListTableWidget* table = logSetupTab->table;
    ASSERT_EQ(table->rows.size(), 7u);
    EXPECT_EQ(rowTexts(table, 0), (std::vector<std::string>{"Signal", "Logged", ""}));
    std::vector<std::string> shown;
    for (int row = 1; row < 7; ++row) {
        shown.push_back(rowTexts(table, row)[0] + "=" + rowTexts(table, row)[1]);
    }
    // On for "1" and "true" only: a default of 0.5 or 7 shows off.
    EXPECT_EQ(shown, (std::vector<std::string>{"B=0", "a=1", "ab=0", "cap=0", "enable=1", "meter=1"}));

    auto click = [&](int row) {
        auto* logged = dynamic_cast<QtListTableSwitchItem*>(cell(table, row, QtLogSetupTab::LOGGED));
        QTest::mouseClick(static_cast<QWidget*>(logged->button->getShowable()), Qt::LeftButton);
    };
    click(5);
    // One click on "enable" saves the whole set. Untouched signals keep their defaults as written,
    // such as 0.5 and 47e-9, rather than being turned into 0 or 1, and "gone" survives although it
    // has no row.
    EXPECT_EQ(
        entries("logsetup", "l1"),
        (Entries{
            {"B", "0.5"}, {"a", "1"}, {"ab", "7"}, {"cap", "47e-9"}, {"enable", "0"}, {"gone", "1"}, {"meter", "1"}}));
    // Switching back on writes "1", not the "true" the file began with. The click on row 1 then
    // turns on "B", whose default of 0.5 had shown as off.
    click(5);
    click(1);
    const Entries saved = entries("logsetup", "l1");
    EXPECT_EQ(saved.at("enable"), "1");
    EXPECT_EQ(saved.at("B"), "1");
}

// While its edits wait for a disk that does not answer, each signal tab says so in a line above its table, shown where
// the user looks; the line goes once they are written.
TEST_F(SignalTabsTest, TheNoteOfEditsWaitingForTheDiskShowsAboveTheTableUntilTheyAreWritten) {
    const std::string note = "The disk of /net/share/demo does not answer: the edits made here are written once it "
                             "answers.";
    // Finds a visible label with exactly this text, or gives null. It reads the window member at
    // each call, so it also works after the second tab has replaced the window.
    const auto shownNote = [&]() -> QLabel* {
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text().toStdString() == note) {
                return label;
            }
        }
        return nullptr;
    };
    const auto check = [&](ResourceTab& tab, QWidget& table, const std::string& picture) {
        tab.showUnwrittenNote(note);
        QLabel* label = shownNote();
        ASSERT_NE(label, nullptr) << "the note does not show";
        // Both points are mapped into the window, as the label and the table may have different
        // parents. The label's bottom edge must not lie below the table's top edge.
        EXPECT_LE(label->mapTo(window.get(), QPoint(0, label->height())).y(), table.mapTo(window.get(), QPoint()).y())
            << "the note is not above the table";
        if (const char* folder = std::getenv("OSTREL_TEST_SHOTS")) {
            window->grab().save(QString::fromStdString(std::string(folder) + "/" + picture + ".png"));
        }
        tab.showUnwrittenNote("");
        EXPECT_EQ(shownNote(), nullptr) << "the note stayed once the edits were written";
    };
    ASSERT_NO_FATAL_FAILURE(openConfigurationTab("signals:\n  a: 3\n"));
    ASSERT_NO_FATAL_FAILURE(check(*configurationTab, *configurationTab->table, "configuration-unwritten-note"));
    ASSERT_NO_FATAL_FAILURE(openLogSetupTab("signals: {}\n"));
    ASSERT_NO_FATAL_FAILURE(check(*logSetupTab, *logSetupTab->table, "log-setup-unwritten-note"));
}

TEST_F(SignalTabsTest, ATabGoneBeforeItsWidgetNoLongerHearsTheTable) {
    ASSERT_NO_FATAL_FAILURE(openConfigurationTab("signals: {}\n"));
    // A QPointer turns null when its widget is deleted, which tells whether the table outlived the
    // tab. Here the window owns the table, so it must still be there.
    QPointer<QtListTableWidget> table = configurationTab->table;
    configurationTab.reset();
    ASSERT_NE(table, nullptr);
    // A callback left in place would let an edit in the surviving table call into the destroyed
    // tab.
    EXPECT_FALSE(table->editCallback);

    // A tab never shown takes its widget with it.
    auto unshown =
        std::make_unique<QtLogSetupTab>(controller(), &lightTheme(), load("logsetup", "l1"), &core.accessories);
    // This widget was never put into a window, so no parent would delete it if the tab did not.
    QPointer<QWidget> widget = static_cast<QWidget*>(unshown->getShowable());
    unshown.reset();
    EXPECT_EQ(widget, nullptr);
}

TEST(ResourceErrorTab, ShowsOneCentredLineInTheTitleFont) {
    QtResourceErrorTab tab(&lightTheme());
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->addWidget(static_cast<QWidget*>(tab.getShowable()));
    auto* label = tab.page->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Error loading resource");
    EXPECT_EQ(label->font(), themeFont("title"));
    EXPECT_EQ(label->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    // findChildren searches all levels, so a count of 1 means that the label is the only widget on
    // the page.
    EXPECT_EQ(tab.page->findChildren<QWidget*>().size(), 1);
    ASSERT_NO_FATAL_FAILURE(showActive(window));
    // One wide and one tall size, so that centring is tested in both directions after a resize.
    for (const QSize size : {QSize(900, 500), QSize(400, 700)}) {
        window.resize(size);
        // Lets the layout act on the new size before positions are read.
        QApplication::processEvents();
        const QPoint pageCentre = tab.page->rect().center();
        // Works out where the text lies inside the label, so the check holds whether the label
        // fills the page or just fits its text.
        const QRect text = QStyle::alignedRect(Qt::LeftToRight, label->alignment(),
                                               label->fontMetrics().size(0, label->text()), label->geometry());
        // One pixel of slack for whole-number rounding: a page 900 wide has its centre at 449,
        // while a text 151 wide centred in it starts at 375 and has its centre at 450.
        EXPECT_LE(std::abs(text.center().x() - pageCentre.x()), 1);
        EXPECT_LE(std::abs(text.center().y() - pageCentre.y()), 1);
    }
}

} // namespace
