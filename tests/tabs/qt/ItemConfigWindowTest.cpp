/*
 * Opens the item configuration window on a small project and works it as a user would: typing,
 * choosing, pressing Apply or closing. The fixture holds the project, the field list and the map
 * of stored texts, and tests change these before they open a window on them. Edits reach the map
 * when Apply meets no refusal; a single refusal keeps the window open and the map as it was, with
 * the reason on the refused row. A closed window is deleted later, so tests hold it in a QPointer
 * and run the deferred deletes before asking whether it is gone. Two tests skip the window and
 * host one row in a plain widget.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegion>
#include <QTest>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/NumberText.h"
#include "dashboard/qt/DashboardTestSupport.h"
#include "model/ProjectSpec.h"
#include "model/parameters/ParameterFactory.h"
#include "support/qt/QtDecimalCommaLocale.h"
#include "tabs/circuit/ItemConfigSelect.h"
#include "tabs/circuit/ItemConfigTextEntry.h"
#include "tabs/qt/KitAccessoryBuilder.h"
#include "tabs/qt/circuit/ItemConfigSwitch.h"
#include "tabs/qt/circuit/QtItemConfigWindow.h"
#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/layout/QtLeftAlignedWidget.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"
#include "widgets/qt/widgets/QtSelectorWidget.h"
#include "widgets/qt/widgets/QtTextEntryWidget.h"

namespace {

using Attributes = std::unordered_map<std::string, std::string>;
using dashboard_test::lightTheme;

// Tries the kinds of view in turn: a pointer cast that fails gives null and falls through to the
// next. The last cast is by reference, so a view of a fourth kind throws std::bad_cast instead of
// yielding a wrong row.
QtConfigurationWidgetBase& rowOf(ItemConfigView& view) {
    if (auto* text = dynamic_cast<ItemConfigTextEntry*>(&view)) {
        return dynamic_cast<QtConfigurationWidgetBase&>(*text->row);
    }
    if (auto* select = dynamic_cast<ItemConfigSelect*>(&view)) {
        return dynamic_cast<QtConfigurationWidgetBase&>(*select->row);
    }
    return dynamic_cast<QtConfigurationWidgetBase&>(*dynamic_cast<ItemConfigSwitch&>(view).row);
}

// Replaces the row's text as the user does: a click in the entry, select all, the keys.
void typeKeys(ItemConfigView& view, const std::string& text) {
    // The reference casts throw std::bad_cast if the key names a switch or a drop-down, so a wrong
    // key fails the test here.
    QLineEdit* line = dynamic_cast<QtTextEntryWidget&>(*dynamic_cast<ItemConfigTextEntry&>(view).entry).lineEdit;
    QTest::mouseClick(line, Qt::LeftButton);
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    // Emptying the entry is a step of its own because keyClicks sends no key for an empty text:
    // the case that types "" depends on this to leave the entry blank.
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, QString::fromStdString(text));
}

// Sets the text in one go, without focus or key events, so unlike typeKeys it does not need the
// window to be active. QLineEdit emits textChanged for this but not textEdited.
void typeInto(ItemConfigView& view, const std::string& text) {
    dynamic_cast<QtTextEntryWidget&>(*dynamic_cast<ItemConfigTextEntry&>(view).entry)
        .lineEdit->setText(QString::fromStdString(text));
}

// A parameter that offers nothing to choose from, as a port or signal list of a project without a build may.
class ChoicelessParameter : public ostrel::ConfigParameter {
public:
    ParameterCheckResult setAndCheck(const std::string& text) override {
        // Counted before anything is decided, so a count of 0 proves that the row never consulted
        // its parameter. As the empty text would get a true here, a refusal of it with a count of
        // 0 must come from the row itself.
        ++checks;
        return {"", text.empty()};
    }
    double getDouble() const override { return 0.0; }
    std::string getString() const override { return ""; }

    int checks = 0;
};

// A resistor-like item of one sheet of a project whose unit has two analog inputs, the first one used.
class ItemConfigWindowTest : public testing::Test {
protected:
    // R1 is the item being configured and R2 a second name on its sheet, there to be refused as
    // taken. Input 0 is used and input 1 free, so the stored Port of 1 is acceptable. The map has
    // no entry for Hidden on purpose: a test checks that the window adds one.
    ItemConfigWindowTest() {
        spec.analogInputCount = 2;
        spec.analogInputsUsed = {true, false};
        spec.sheets["main"].name = "main";
        spec.sheets["main"].itemNames = {"R1", "R2"};
        attributes = {{"Name", "R1"},  {"R", "10"},   {"ShowValue", "true"},
                      {"File", "a.v"}, {"Port", "1"}, {"TimeSpan", "2"}};
    }

    QtItemConfigWindow* open() {
        // The factory ends with this call while the window lives on, so the window has to get its
        // parameters during open. The spec, the map and the builder are fixture members and stay.
        ParameterFactory parameters(spec);
        auto* handle =
            QtItemConfigWindow::open(builder, &lightTheme(), "R1", "main", spec, fields, attributes, parameters);
        auto* window = dynamic_cast<QtItemConfigWindow*>(handle);
        // The ASSERT macros return without a value and so cannot be used in a function that
        // returns a pointer.
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // The count is not reset between windows: a test that opens two adds up the calls of both.
        window->setCallback([this] { ++callbacks; });
        return window;
    }

    // With a range field too, the window active for the keys.
    QtItemConfigWindow* openWithRange() {
        // Field and stored text are added together and before open, so that the new row starts
        // from a value. A second call in one test would add the field twice.
        fields.push_back({"Min/Max", "Range", "Range", "", "0/1"});
        attributes["Range"] = "0/1";
        QtItemConfigWindow* window = open();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }

    // The click goes to the label inside the button, the widget that takes the mouse. If Apply
    // closes the window, the pointer stays valid until the deferred deletes run.
    static void apply(QtItemConfigWindow* window) { QTest::mouseClick(window->applyButton->label, Qt::LeftButton); }

    ProjectSpec spec;
    // The texts are, in order, the label, the key in the map, the parameter type, the unit and one
    // more text. Order matters, since rows are expected in it. Hidden gets no row, and its entry
    // in the map becomes "" although its last text here is "0".
    std::vector<ItemFieldSpec> fields{
        {"Name", "Name", "ItemName", "", ""},
        {"Resistance", "R", "Resistance", "(Ohm)", "1"},
        {"Show Value", "ShowValue", "BoolParameter", "", "false"},
        {"File", "File", "FileName", "", ""},
        {"Port", "Port", "AIPort", "", "-1"},
        {"Time Span", "TimeSpan", "TimeSpan", "(s)", "1.0"},
        {"Hidden", "Hidden", "Integer", "", "0"},
    };
    Attributes attributes;
    tabs_test::KitAccessoryBuilder builder{lightTheme()};
    int callbacks = 0;
};

// Checks the window as it opens, before any edit: its own properties, then the titles, the order
// of the rows and the value in each.
TEST_F(ItemConfigWindowTest, OneRowPerShownFieldInFieldOrderEachShowingTheParametersValue) {
    QPointer<QtItemConfigWindow> window = open();
    EXPECT_EQ(window->windowTitle(), "R1 configuration");
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->styleSheet().toStdString(),
              "background: " + lightTheme().getColor("background")->getRawStr() + ";");

    // A title is the label, a space and the unit, so a field without a unit keeps the trailing
    // space: "Name " but "Resistance (Ohm)".
    EXPECT_EQ(builder.configWidgetTitles, (std::vector<std::string>{"Name ", "Resistance (Ohm)", "Show Value ", "File ",
                                                                    "Port ", "Time Span (s)"}));
    ASSERT_EQ(window->contentLayout->count(), 6);
    const std::vector<std::string> order{"Name", "R", "ShowValue", "File", "Port", "TimeSpan"};
    for (int i = 0; i < 6; ++i) {
        auto* holder = dynamic_cast<QtLeftAlignedWidget*>(window->contentLayout->itemAt(i)->widget());
        ASSERT_NE(holder, nullptr);
        // Ties the place in the layout to the key: the widget at position i must be the one that
        // the view of the i-th key shows, so swapped rows fail even when the count is right.
        EXPECT_EQ(holder->child, window->views.at(order[static_cast<std::size_t>(i)])->getShowable()) << i;
        EXPECT_TRUE(holder->isVisible());
    }
    EXPECT_EQ(window->views.count("Hidden"), 0u);
    EXPECT_EQ(attributes.at("Hidden"), "") << "a field without a row still gets its entry";

    // What each row shows is the parameter's reading of the stored text.
    ParameterFactory parameters(spec);
    // The expected text comes from a fresh parameter of the same type fed the same stored "10", so
    // this check does not fix how a resistance is written.
    auto resistance = parameters.createConfigParameter("Resistance", "main");
    resistance->setAndCheck("10");
    EXPECT_EQ(window->views.at("R")->getValue(), resistance->getString());
    EXPECT_EQ(window->views.at("Name")->getValue(), "R1");
    EXPECT_EQ(window->views.at("ShowValue")->getValue(), "true");
    EXPECT_EQ(window->views.at("File")->getValue(), "a.v");
    EXPECT_EQ(window->views.at("Port")->getValue(), "1");
    // The stored "2" is shown as "2.0": the row shows what the parameter reads, not the raw text
    // of the map.
    EXPECT_EQ(window->views.at("TimeSpan")->getValue(), "2.0");
    auto& port = dynamic_cast<QtSelectorWidget&>(*dynamic_cast<ItemConfigSelect&>(*window->views.at("Port")).selector);
    EXPECT_EQ(port.comboBox->count(), 3); // Disabled, 0 (used), 1
    // Disabled takes index 0, which puts input n at index n + 1; the stored port 1 is therefore
    // index 2.
    EXPECT_EQ(port.getIndex(), 2);
    window->close();
}

TEST_F(ItemConfigWindowTest, ApplyStaysOpenOnAnyFailureAndShowsEveryReason) {
    // Opening a window already changes the map, as it adds the empty Hidden entry. The copy is
    // therefore taken while a first window is open, and that window is closed and deleted before
    // the real one opens. A copy of the untouched map would differ from the later one even if
    // Apply wrote nothing.
    const Attributes before = [this] {
        QPointer<QtItemConfigWindow> probe = open();
        Attributes seen = attributes;
        probe->close();
        ostrel_test::runDeferredDeletes();
        return seen;
    }();
    QPointer<QtItemConfigWindow> window = open();
    typeInto(*window->views.at("Name"), "R2"); // taken on the sheet
    typeInto(*window->views.at("TimeSpan"), "a while");
    // The one good edit among two bad ones. It must not reach the map either, which shows that
    // Apply writes all rows or none.
    typeInto(*window->views.at("R"), "1e3"); // fine
    apply(window);
    // Runs even though the window should stay: had Apply closed it, the QPointer would still be
    // set until now and the next check would pass wrongly.
    ostrel_test::runDeferredDeletes();

    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(attributes, before);
    for (const char* failing : {"Name", "TimeSpan"}) {
        QtConfigurationWidgetBase& row = rowOf(*window->views.at(failing));
        EXPECT_TRUE(row.messageLabel->isVisible()) << failing;
        EXPECT_FALSE(row.messageLabel->text().isEmpty()) << failing;
    }
    EXPECT_EQ(window->views.at("Name")->getValue(), "R2") << "what was typed stays beside its refusal";
    EXPECT_EQ(window->views.at("TimeSpan")->getValue(), "a while");
    EXPECT_TRUE(rowOf(*window->views.at("R")).messageLabel->text().isEmpty());

    // Mended, the same window applies: every row is written, the callback runs once, the window goes.
    typeInto(*window->views.at("Name"), "R7");
    typeInto(*window->views.at("TimeSpan"), "0.5");
    // The views go with the window, so the switch and the selector are fetched and used before
    // Apply.
    auto* showValue = dynamic_cast<ItemConfigSwitch*>(window->views.at("ShowValue").get());
    QTest::mouseClick(showValue->button->label, Qt::LeftButton);
    auto& port = dynamic_cast<QtSelectorWidget&>(*dynamic_cast<ItemConfigSelect&>(*window->views.at("Port")).selector);
    // Index 0 is Disabled, which is stored as "-1" below.
    port.comboBox->setCurrentIndex(0);
    apply(window);
    ostrel_test::runDeferredDeletes();

    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(attributes.at("Name"), "R7");
    // The typed "0.5" is stored with two decimals, as the parameter writes it, and not as typed.
    EXPECT_EQ(attributes.at("TimeSpan"), "0.50");
    EXPECT_EQ(attributes.at("ShowValue"), "false");
    EXPECT_EQ(attributes.at("Port"), "-1");
    EXPECT_EQ(attributes.at("File"), "a.v");
    EXPECT_EQ(attributes.at("Hidden"), "");
    EXPECT_NE(attributes.at("R"), "1e3") << "stored in the parameter's own form";
    EXPECT_NE(attributes.at("R"), "10");
}

// A German user types numbers in their own way: what is not wholly a number written with a point is refused on its
// row, and nothing is stored, rather than cut to the number the text starts with.
TEST_F(ItemConfigWindowTest, ATypedNumberMustBeTheWholeTextInTheFieldsRange) {
    // A named local, so that it is in place before the window is built and until the test ends.
    ostrel_test::QtDecimalCommaLocale german;
    QPointer<QtItemConfigWindow> window = openWithRange();
    ASSERT_TRUE(window->isActiveWindow());
    // Taken after opening, so it already holds the empty Hidden entry and the range.
    const Attributes before = attributes;
    using ostrel::number_text::readTypedNumber;
    const std::string range = "Write the range as minimum/maximum, as in 0/10: ";
    // In each case all three rows are wrong, so one Apply has to report three reasons. A range
    // gives the reason of its first bad half: "0/2,5" complains of "2,5", but "0,5/1,5" of "0,5".
    // Without a slash, as in "0 10", there are no halves to blame and the format sentence stands
    // alone. The time spans "0" and "-1" are whole numbers and fail on their range instead.
    const struct {
        std::string r, timeSpan, minMax;
        std::string rMessage, timeSpanMessage, minMaxMessage;
    } refused[] = {
        {"2,5", "1,5", "0/2,5", readTypedNumber("2,5").problem, readTypedNumber("1,5").problem,
         range + readTypedNumber("2,5").problem},
        {"2.5x", "nan", "0/1x", "\"2.5x\" is not a number.", "\"nan\" is not a number.",
         range + "\"1x\" is not a number."},
        {"1k", "0", "0 10", "\"1k\" is not a number.", "The time span must be a number of seconds greater than zero.",
         "Write the range as minimum/maximum, as in 0/10."},
        {"", "-1", "abc/1", "Enter a number.", "The time span must be a number of seconds greater than zero.",
         range + "\"abc\" is not a number."},
        {"1,5e3", "0,5", "0,5/1,5", readTypedNumber("1,5e3").problem, readTypedNumber("0,5").problem,
         range + readTypedNumber("0,5").problem},
    };
    // The cases share one window, so a message left over from the round before would show up as a
    // wrong text.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.r + " | " + c.timeSpan + " | " + c.minMax);
        typeKeys(*window->views.at("R"), c.r);
        typeKeys(*window->views.at("TimeSpan"), c.timeSpan);
        typeKeys(*window->views.at("Range"), c.minMax);
        apply(window);
        ostrel_test::runDeferredDeletes();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(callbacks, 0);
        EXPECT_EQ(attributes, before);
        // One body checks the three rows; each tuple carries the key, the expected reason and the
        // typed text.
        for (const auto& [key, message, typed] :
             {std::tuple{"R", c.rMessage, c.r}, std::tuple{"TimeSpan", c.timeSpanMessage, c.timeSpan},
              std::tuple{"Range", c.minMaxMessage, c.minMax}}) {
            QtConfigurationWidgetBase& row = rowOf(*window->views.at(key));
            EXPECT_TRUE(row.messageLabel->isVisible()) << key;
            EXPECT_EQ(row.messageLabel->text().toStdString(), message) << key;
            // What was typed stays beside its refusal, to be mended.
            EXPECT_EQ(window->views.at(key)->getValue(), typed) << key;
        }
    }

    // After five refused rounds the same window must still accept good values. The negative
    // minimum shows that a sign is allowed in a range though not in a time span.
    typeKeys(*window->views.at("R"), "2.5");
    typeKeys(*window->views.at("TimeSpan"), "0.5");
    typeKeys(*window->views.at("Range"), "-1.5/2.5");
    apply(window);
    ostrel_test::runDeferredDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(callbacks, 1);
    ParameterFactory parameters(spec);
    auto resistance = parameters.createConfigParameter("Resistance", "main");
    resistance->setAndCheck("2.5");
    EXPECT_EQ(attributes.at("R"), resistance->getString());
    EXPECT_EQ(attributes.at("TimeSpan"), "0.50");
    EXPECT_EQ(attributes.at("Range"), "-1.50/2.50");
}

// A refusal's reason, however long, wraps within the window: the window keeps its width, so that Apply stays under
// the pointer, and every line of the reason shows.
TEST_F(ItemConfigWindowTest, ALongReasonWrapsAndTheWindowKeepsItsWidth) {
    ostrel_test::QtDecimalCommaLocale german;
    QPointer<QtItemConfigWindow> window = openWithRange();
    ASSERT_TRUE(window->isActiveWindow());
    // Width and button position are noted before any reason is shown, as the measure for each
    // later round.
    const int width = window->width();
    QWidget* applyFace = window->applyButton->label;
    const QPoint applyAt = applyFace->mapToGlobal(applyFace->rect().center());

    using ostrel::number_text::readTypedNumber;
    // Too long for a number row to show in few words, and without a single space, so the reason
    // that quotes it is hard to wrap.
    const std::string longest = "1.234.567,89012345678901234567890123456789";
    const struct {
        std::string key, typed, said;
    } refused[] = {
        {"R", "2,5", readTypedNumber("2,5").problem},
        {"Range", "0/" + longest,
         "Write the range as minimum/maximum, as in 0/10: " + readTypedNumber(longest).problem},
        {"R", longest, readTypedNumber(longest).problem},
    };
    // The refusals follow each other in one window, so a width gained in one round would also be
    // caught in the next.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        typeKeys(*window->views.at(c.key), c.typed);
        apply(window);
        ASSERT_FALSE(window.isNull());
        QLabel* message = rowOf(*window->views.at(c.key)).messageLabel;
        EXPECT_EQ(message->text().toStdString(), c.said);
        // Once the window has laid the reason out and taken the size its layout asks for, the reason has the room it
        // asks for: as many lines as it takes at its width, all inside the window.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // The layout settles over several events, so the state is polled. The last
                // condition subtracts the visible part of the label from its whole area: if a
                // label 48 pixels high shows just 32 of them, a strip of 16 remains, the region is
                // not empty and the wait goes on. The 30000 is a limit in milliseconds; the wait
                // ends as soon as the conditions hold.
                const QSize least = message->minimumSizeHint();
                return window->width() >= window->minimumWidth() && window->height() >= window->minimumHeight() &&
                       message->width() >= least.width() && message->height() >= least.height() &&
                       message->height() >= message->heightForWidth(message->width()) &&
                       QRegion(message->rect()).subtracted(message->visibleRegion()).isEmpty();
            },
            30000))
            << "the reason is cut";
        EXPECT_EQ(window->width(), width);
        // Just x is compared, because a reason of several lines may make the window taller and
        // move the button down.
        EXPECT_EQ(applyFace->mapToGlobal(applyFace->rect().center()).x(), applyAt.x());
    }
    window->close();
}

// Edits live in the widgets until Apply, so a plain close has nothing to undo: the map keeps "R1"
// and the callback does not run.
TEST_F(ItemConfigWindowTest, ClosingOtherwiseDiscardsTheEdits) {
    QPointer<QtItemConfigWindow> window = open();
    typeInto(*window->views.at("Name"), "R9");
    window->close();
    ostrel_test::runDeferredDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(attributes.at("Name"), "R1");
}

TEST_F(ItemConfigWindowTest, WithoutFieldsApplyClosesAtOnceAndLaterKeysReplaceEarlierRows) {
    // With no rows there is nothing to refuse, so Apply goes straight to the callback and the
    // close.
    fields.clear();
    QPointer<QtItemConfigWindow> window = open();
    EXPECT_EQ(window->contentLayout->count(), 0);
    apply(window);
    ostrel_test::runDeferredDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(callbacks, 1);

    // Both fields use the key K. The later one wins, so the single view must be a switch and not
    // the text row of the first field.
    fields = {{"Gain", "K", "Gain", "", ""}, {"Inverted", "K", "BoolParameter", "", ""}};
    attributes = {{"K", "true"}};
    window = open();
    ASSERT_EQ(window->views.size(), 1u);
    EXPECT_NE(dynamic_cast<ItemConfigSwitch*>(window->views.at("K").get()), nullptr);
    EXPECT_EQ(window->contentLayout->count(), 1) << "the replaced row is not left on screen";
    apply(window);
    ostrel_test::runDeferredDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(attributes.at("K"), "true");
}

TEST_F(ItemConfigWindowTest, ASwitchShowsExactlyTrueAsOnAndFlipsOnAPress) {
    ParameterFactory parameters(spec);
    auto on = parameters.createConfigParameter("BoolParameter", "main");
    // The parameter turns "1" into "true", so the switch gets the exact text that it shows as on.
    on->setAndCheck("1");
    ASSERT_EQ(on->getString(), "true");
    ItemConfigSwitch view("Show ", std::move(on), builder, lightTheme());
    QWidget host;
    auto* column = new QtVBoxLayoutNM(&host);
    // The layout makes the row's widget a child of the host. The host is declared after the view
    // and is thus destroyed first, while the view still exists.
    column->addWidget(static_cast<QWidget*>(view.getShowable()));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    EXPECT_EQ(view.button->getIcon(), "switch_on");
    EXPECT_EQ(view.getValue(), "true");
    QTest::mouseClick(view.button->label, Qt::LeftButton);
    EXPECT_EQ(view.getValue(), "false");
    EXPECT_EQ(view.button->getIcon(), "switch_off");
    view.setValue("true");
    EXPECT_EQ(view.getValue(), "true");
    // Set while the switch is on, so that the off icon proves a change: the comparison respects
    // case, and "TRUE" counts as off.
    view.setValue("TRUE");
    EXPECT_EQ(view.button->getIcon(), "switch_off");
    EXPECT_TRUE(view.fixValue());
}

TEST_F(ItemConfigWindowTest, ADropDownWithoutChoicesStoresNothingAndSaysWhyApplyCannotAccept) {
    auto parameter = std::make_unique<ChoicelessParameter>();
    // Ownership moves into the view on the next line; this pointer is kept to read the count while
    // the view lives.
    ChoicelessParameter* raw = parameter.get();
    ItemConfigSelect view("Signal ", std::move(parameter), builder, lightTheme());
    QWidget host;
    auto* column = new QtVBoxLayoutNM(&host);
    column->addWidget(static_cast<QWidget*>(view.getShowable()));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    auto& selector = dynamic_cast<QtSelectorWidget&>(*view.selector);
    // An index of -1 is how a combo box says that nothing is selected.
    ASSERT_EQ(selector.getIndex(), -1);
    // No choice matches "x", so the value stays empty instead of taking the text over.
    view.setValue("x");
    EXPECT_EQ(view.getValue(), "");
    EXPECT_FALSE(view.fixValue());
    EXPECT_EQ(raw->checks, 0);
    QtConfigurationWidgetBase& row = dynamic_cast<QtConfigurationWidgetBase&>(*view.row);
    EXPECT_TRUE(row.messageLabel->isVisible());
    EXPECT_EQ(row.messageLabel->text().toStdString(), ItemConfigSelect::noChoicesMessage);
}

TEST_F(ItemConfigWindowTest, ARefusedChoiceSaysWhyOnItsRow) {
    spec.analogInputsUsed = {true, true}; // the second input is taken by another item meanwhile
    // Opens on Disabled, because input 1 is now used and would not be a valid start.
    attributes["Port"] = "-1";
    QPointer<QtItemConfigWindow> window = open();
    auto& view = dynamic_cast<ItemConfigSelect&>(*window->views.at("Port"));
    auto& port = dynamic_cast<QtSelectorWidget&>(*view.selector);
    ASSERT_EQ(port.getIndex(), 0) << "opens on its value";
    // Index 2 is input 1, which the spec above marks as used.
    port.comboBox->setCurrentIndex(2);
    apply(window);
    ostrel_test::runDeferredDeletes();
    ASSERT_FALSE(window.isNull());
    // A refused choice falls back to the value held before, here Disabled, whereas a text row
    // keeps what was typed.
    EXPECT_EQ(port.getIndex(), 0);
    QtConfigurationWidgetBase& row = rowOf(view);
    EXPECT_TRUE(row.messageLabel->isVisible());
    EXPECT_EQ(row.messageLabel->text(), "Port already in use");
    EXPECT_EQ(callbacks, 0);
    window->close();
    ostrel_test::runDeferredDeletes();
}

} // namespace
