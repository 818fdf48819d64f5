/*
 * Checks an editable table of signal values against a demo project on disk. The fixture's open()
 * sets up the project, loads c1 and builds the model over the same Configuration object the test
 * holds, so it comes before a row is looked up. Edits go in as text by signal name, and their
 * outcome is compared in the model's rows, the document's signals and the YAML file. One test
 * swaps in a controller that holds back the save answers, and the last one calls the value checks
 * directly, without a model.
 */
#include "tabs/config/ConfigurationTabModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/parameters/registered/UnitQuantities.h"
#include "model/resources/Configuration.h"
#include "support/DecimalCommaLocale.h"
#include "tabs/SignalTablesFixture.h"
#include "tabs/config/SignalValue.h"

namespace {

using Edit = ConfigurationTabModel::Edit;
using Entries = std::map<std::string, std::string>;

// Members are destroyed in reverse order, so model stays declared last: it goes before the
// controller it was built on.
class ConfigurationTabModelTest : public signal_tables::SignalTablesTest {
protected:
    // A failed assert returns from this helper only, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE; otherwise the test would run on with a null model.
    void open(const std::string& configuration, const std::string& interface = signal_tables::INTERFACE) {
        ASSERT_NO_FATAL_FAILURE(openProject(configuration, "signals: {}\n", interface));
        dto = load("configuration", "c1");
        ASSERT_TRUE(dto && dto->resource);
        // The cast shares the object with the dto instead of copying it, so a test sees in
        // document what the model puts there.
        document = std::dynamic_pointer_cast<Configuration>(dto->resource);
        ASSERT_NE(document, nullptr);
        tabController = controller();
        model = std::make_unique<ConfigurationTabModel>(*tabController, document);
    }

    const ConfigurationRow& row(const std::string& name) {
        for (const ConfigurationRow& candidate : model->rows()) {
            if (candidate.name == name) {
                return candidate;
            }
        }
        // ASSERT macros need a void function, so a missing name is a non-fatal failure, and the
        // caller gets an empty static row that outlives the call.
        ADD_FAILURE() << "no row " << name;
        static const ConfigurationRow none;
        return none;
    }
    std::size_t index(const std::string& name) {
        for (std::size_t i = 0; i < model->rows().size(); ++i) {
            if (model->rows()[i].name == name) {
                return i;
            }
        }
        ADD_FAILURE() << "no row " << name;
        return model->rows().size();
    }
    Edit edit(const std::string& name, const std::string& text) { return model->editValue(index(name), text); }

    std::unique_ptr<ResourceDTO> dto;
    std::shared_ptr<Configuration> document;
    std::unique_ptr<ResourceTabController> tabController;
    std::unique_ptr<ConfigurationTabModel> model;
};

TEST_F(ConfigurationTabModelTest, OneRowPerWritablePublicSignalInByteOrderAndOpeningWritesNothing) {
    const std::string before = "signals:\n  a: 3\n";
    ASSERT_NO_FATAL_FAILURE(open(before));

    std::vector<std::string> names;
    for (const ConfigurationRow& shown : model->rows()) {
        names.push_back(shown.name);
    }
    // Upper case before lower case, a prefix before its extensions; read-only and private signals left out.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "ab", "cap", "enable"}));

    EXPECT_EQ(row("a").shownValue, "3.0");
    EXPECT_EQ(row("a").shownDefault, "1.0");
    EXPECT_EQ(row("a").unit, "V");
    EXPECT_TRUE(row("a").differsFromDefault);
    // Signals without an entry show their default value.
    EXPECT_EQ(row("B").shownValue, "0.50");
    EXPECT_EQ(row("B").shownDefault, "0.50");
    EXPECT_FALSE(row("B").differsFromDefault);
    EXPECT_EQ(row("ab").shownValue, "7.0");
    EXPECT_EQ(row("ab").unit, "");
    // The exponent moves in steps of three: 47e-9 keeps 47 before the point instead of becoming
    // 4.7e-8.
    EXPECT_EQ(row("cap").shownValue, "47.0e-9");
    EXPECT_EQ(row("cap").unit, "F");
    // A boolean is kept as the number the unit is loaded with.
    EXPECT_EQ(row("enable").value, "1");
    EXPECT_EQ(row("enable").shownDefault, "1.0");
    for (const ConfigurationRow& shown : model->rows()) {
        EXPECT_TRUE(shown.message.empty()) << shown.name;
    }

    EXPECT_EQ(text("configuration", "c1"), before);
    // Opening does not copy the defaults into the document; the first saved edit does.
    EXPECT_EQ(document->signals, (Entries{{"a", "3"}}));
}

TEST_F(ConfigurationTabModelTest, ValuesAreStoredInFullPrecisionAndShownInEngineeringForm) {
    ASSERT_NO_FATAL_FAILURE(open("signals: {}\n"));
    struct Case {
        std::string typed;
        std::string shown;
    };
    // A whole mantissa gets one decimal, another gets two: 2000 gives 2.0e3, 1234 gives 1.23e3.
    // 1e-3 gives 1.01e-3 because the held value is shown, not the typed one: in steps of 1/65535,
    // which the stored form of 1.5 in the last test fits, the nearest is 66/65535, about 0.001007.
    const std::vector<Case> cases{
        {"1500", "1.50e3"},
        {"0.5", "0.50"},
        {"2000", "2.0e3"},
        {"1234", "1.23e3"},
        {"1e-3", "1.01e-3"},
        {"0", "0.0"},
        {"-0", "0.0"},
        // Negative values are never scaled.
        {"-1500", "-1500.0"},
        {"-1500.5", "-1500.50"},
        {"-0.5", "-0.50"},
        {"-2", "-2.0"},
        {"-0.004", "-0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(edit("a", c.typed), Edit::Saved);
        EXPECT_EQ(row("a").shownValue, c.shown);
        // The file holds the value the unit will take, to the last bit.
        ostrel::Voltage held(0);
        // A parameter set apart from the model gives the expected number, so the check does not
        // lean on the model's own result.
        ASSERT_TRUE(held.set(c.typed));
        const std::string stored = entries("configuration", "c1").at("a");
        // The doubles are compared exactly, so the stored text needs all its digits: the shown
        // 1.23e3 would read back as 1230, not 1234.
        EXPECT_EQ(ostrel_test::leadingNumber(stored), held.getDouble()) << stored;
        EXPECT_EQ(document->signals.at("a"), stored);
    }
}

TEST_F(ConfigurationTabModelTest, EachEditSavesEveryRowAndKeepsEntriesTheTabDoesNotShow) {
    // "gone" left the build, "meter" is read-only, "hidden" is private: none is shown, all stay in the file.
    ASSERT_NO_FATAL_FAILURE(open("signals:\n  gone: 12\n  meter: 3\n  hidden: 4\n  ab: 9\n"));
    EXPECT_EQ(model->rows().size(), 5u);

    // Only B is edited, yet a, cap and enable gain entries with their defaults, ab keeps the
    // file's 9 over its default 7, and the three entries without a row pass through.
    ASSERT_EQ(edit("B", "2"), Edit::Saved);
    const Entries saved = entries("configuration", "c1");
    EXPECT_EQ(saved, (Entries{{"B", "2"},
                              {"a", "1"},
                              {"ab", "9"},
                              {"cap", row("cap").value},
                              {"enable", "1"},
                              {"gone", "12"},
                              {"hidden", "4"},
                              {"meter", "3"}}));
    EXPECT_EQ(ostrel_test::leadingNumber(saved.at("cap")), ostrel_test::leadingNumber(row("cap").value));
    EXPECT_EQ(document->signals, saved);
    EXPECT_TRUE(core.accessories.messages.empty());
}

TEST_F(ConfigurationTabModelTest, TheRemarkFollowsTheValueAgainstItsDefault) {
    ASSERT_NO_FATAL_FAILURE(open("signals:\n  a: 1.0\n"));
    EXPECT_FALSE(row("a").differsFromDefault);
    ASSERT_EQ(edit("a", "2"), Edit::Saved);
    EXPECT_TRUE(row("a").differsFromDefault);
    ASSERT_EQ(edit("a", "1"), Edit::Saved);
    EXPECT_FALSE(row("a").differsFromDefault);
    // Values that show alike are the same value.
    ASSERT_EQ(edit("a", "1.000001"), Edit::Saved);
    // 1.000001 shows as 1.0, just as the default does, so the edit is saved without setting the
    // remark.
    EXPECT_FALSE(row("a").differsFromDefault);
}

TEST_F(ConfigurationTabModelTest, TheRemarkComparesTheTextsTheTableShows) {
    ASSERT_NO_FATAL_FAILURE(open("signals:\n  gain: 1234\n", R"(translators:
  - name: gain
    type: Voltage
    address: 1
    default_value: 1230
    w: true
    public: true
  - name: offset
    type: Voltage
    address: 2
    default_value: -1500
    w: true
    public: true
)"));
    // 1234 against a default of 1230: both show as 1.23e3, so the value is the default.
    EXPECT_EQ(row("gain").shownValue, "1.23e3");
    EXPECT_EQ(row("gain").shownDefault, "1.23e3");
    EXPECT_FALSE(row("gain").differsFromDefault);
    // Still kept as typed.
    EXPECT_EQ(row("gain").value, "1234");
    ASSERT_EQ(edit("gain", "1240"), Edit::Saved);
    EXPECT_EQ(row("gain").shownValue, "1.24e3");
    EXPECT_TRUE(row("gain").differsFromDefault);

    EXPECT_EQ(row("offset").shownDefault, "-1500.0");
    EXPECT_FALSE(row("offset").differsFromDefault);
    // Negative values are shown unscaled, so a difference of 0.5 is visible here; the positive
    // 1500.5 would read 1.50e3, the same as 1500.
    ASSERT_EQ(edit("offset", "-1500.5"), Edit::Saved);
    EXPECT_EQ(row("offset").shownValue, "-1500.50");
    EXPECT_TRUE(row("offset").differsFromDefault);
}

TEST_F(ConfigurationTabModelTest, ARefusedTextIsNotSavedAndTheRowSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(open("signals:\n  a: 3\n"));
    struct Case {
        std::string signal;
        std::string typed;
        std::string message;
    };
    // The texts for ab fail in different ways: x is no number, 7.5 is not whole, -3 is below the
    // range and 2147483648 is one above its top, 2^31 - 1. 1e20 is a well-formed number and is
    // refused all the same.
    const std::vector<Case> cases{
        // Typed, a number is the whole text, written with a point: its parameter alone would take 2 or 2.5.
        {"a", "abc", "\"abc\" is not a number."},
        {"a", "2,5",
         "\"2,5\" is not a number: use a point as the decimal separator (as in 2.5) and no digit grouping."},
        {"a", "2.5x", "\"2.5x\" is not a number."},
        {"a", "nan", "\"nan\" is not a number."},
        {"cap", "47e-9 F", "\"47e-9 F\" is not a number."},
        {"a", "1e20", "Updated to available resolution"},
        {"enable", "maybe", "Value error"},
        {"ab", "x", "\"x\" is not a number."},
        {"ab", "7.5", "\"7.5\" is not a whole number."},
        {"ab", "-3", "The value must be a whole number from 0 to 2147483647."},
        {"ab", "2147483648", "The value must be a whole number from 0 to 2147483647."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // This has to be a copy, since edit() writes its message into the row. Rows are not reset
        // between cases, so a later refusal on the same signal must also replace the earlier
        // message.
        const ConfigurationRow before = row(c.signal);
        EXPECT_EQ(edit(c.signal, c.typed), Edit::Refused);
        EXPECT_EQ(row(c.signal).message, c.message);
        EXPECT_EQ(row(c.signal).value, before.value);
        EXPECT_EQ(row(c.signal).shownValue, before.shownValue);
    }
    // One check after all the cases is enough: a single save would have rewritten the file with
    // every row.
    EXPECT_EQ(text("configuration", "c1"), "signals:\n  a: 3\n");
    EXPECT_EQ(document->signals, (Entries{{"a", "3"}}));

    // The next accepted value clears the message.
    ASSERT_EQ(edit("a", "4"), Edit::Saved);
    EXPECT_TRUE(row("a").message.empty());
    EXPECT_EQ(entries("configuration", "c1").at("a"), "4");
}

TEST_F(ConfigurationTabModelTest, CommittingTheShownTextKeepsTheStoredValue) {
    ASSERT_NO_FATAL_FAILURE(open("signals:\n  a: 1234\n"));
    ASSERT_EQ(row("a").shownValue, "1.23e3");
    // Parsed as a new value, 1.23e3 would replace 1234 by 1230, so leaving a cell untouched would
    // lose digits. Text equal to the shown one is therefore no edit.
    EXPECT_EQ(edit("a", "1.23e3"), Edit::Unchanged);
    EXPECT_EQ(row("a").value, "1234");
    EXPECT_EQ(text("configuration", "c1"), "signals:\n  a: 1234\n");
}

TEST_F(ConfigurationTabModelTest, AValueInTheFileThatItsParameterRefusesIsShownAndKeptAsWritten) {
    ASSERT_NO_FATAL_FAILURE(open("signals:\n  a: twelve\n"));
    EXPECT_EQ(row("a").shownValue, "twelve");
    EXPECT_EQ(row("a").message, "Format error");
    EXPECT_TRUE(row("a").differsFromDefault);

    ASSERT_EQ(edit("B", "2"), Edit::Saved);
    // Saving B writes every row, so a must go out as twelve; writing its default instead would
    // destroy what stands in the file.
    EXPECT_EQ(entries("configuration", "c1").at("a"), "twelve");
    ASSERT_EQ(edit("a", "12"), Edit::Saved);
    EXPECT_EQ(entries("configuration", "c1").at("a"), "12");
}

TEST_F(ConfigurationTabModelTest, AFailedSaveIsToldAndUndone) {
    ASSERT_NO_FATAL_FAILURE(open("signals:\n  a: 3\n"));
    blockWrites("configuration");
    const ConfigurationRow before = row("a");

    // This controller answers before editValue returns, so the edit itself can report the failure.
    // With a deferred answer it reports Saved, as the test with DeferredSaves shows.
    EXPECT_EQ(edit("a", "5"), Edit::SaveFailed);

    ASSERT_EQ(core.accessories.messages.size(), 1u);
    EXPECT_EQ(core.accessories.messages[0].kind, MessageKind::Error);
    EXPECT_THAT(core.accessories.messages[0].text, testing::HasSubstr("c1.yml"));
    EXPECT_EQ(row("a").value, before.value);
    EXPECT_EQ(row("a").shownValue, before.shownValue);
    EXPECT_EQ(document->signals, (Entries{{"a", "3"}}));
    EXPECT_EQ(ostrel_test::readFile(folder / "configuration-aside" / "c1.yml"), "signals:\n  a: 3\n");
}

// Keeps each save's answer for the test to give, as a save written beside the window answers later.
class DeferredSaves : public ResourceTabControllerBase {
public:
    void setTab(ResourceTab*) override {}
    // Nothing is written: path and resource are dropped and the callbacks are kept in the order of
    // the saves, so answers[1] belongs to the second edit.
    void saveResource(std::vector<std::string>, std::shared_ptr<Resource>, SaveAnswer answered) override {
        answers.push_back(std::move(answered));
    }
    std::shared_ptr<const ProjectSpec> getProjectSpec(std::vector<std::string>) override { return nullptr; }
    void browseToResource(std::vector<std::string>) override {}
    std::vector<SaveAnswer> answers;
};

// An edit stands while its save is written beside the window; a refusal that comes after later edits puts the rows
// and the document back as the file holds them, once, and tells the tab; the later saves' answers change nothing.
TEST_F(ConfigurationTabModelTest, ARefusalThatComesLaterPutsTheRowsBackAsTheFileHoldsThem) {
    ASSERT_NO_FATAL_FAILURE(open("signals:\n  a: 3\n"));
    DeferredSaves deferred;
    model = std::make_unique<ConfigurationTabModel>(deferred, document,
                                                    core.projectService.getProjectSpec({"projects", "demo"}));
    int takenBack = 0;
    model->setTakenBack([&takenBack] { ++takenBack; });
    const ConfigurationRow opened = row("B");

    // Saved means accepted and handed to the controller here; the answer is still open.
    ASSERT_EQ(edit("a", "5"), Edit::Saved);
    // This is what the first save carries, a as 5 and the other rows at their defaults, and so
    // what the file holds once that save is confirmed.
    const Entries firstSaved = document->signals;
    const ConfigurationRow firstRow = row("a");
    ASSERT_EQ(edit("B", "2"), Edit::Saved);
    ASSERT_EQ(edit("a", "6"), Edit::Saved);
    ASSERT_EQ(deferred.answers.size(), 3u);
    EXPECT_NE(document->signals, firstSaved);

    // Success moves the state to fall back to from the file as opened to firstSaved.
    deferred.answers[0](true);
    EXPECT_EQ(takenBack, 0);
    // B returns to its default, and a returns to 5 although 6 was typed later: the third save
    // carried the whole document, the refused B included.
    deferred.answers[1](false);
    EXPECT_EQ(takenBack, 1);
    EXPECT_EQ(document->signals, firstSaved);
    EXPECT_EQ(row("a").value, firstRow.value);
    EXPECT_EQ(row("a").shownValue, firstRow.shownValue);
    EXPECT_EQ(row("B").shownValue, opened.shownValue);
    // The third edit was already taken back with the second, so this refusal finds nothing to undo
    // and must not tell the tab again.
    deferred.answers[2](false);
    EXPECT_EQ(takenBack, 1);
    EXPECT_EQ(document->signals, firstSaved);
}

TEST_F(ConfigurationTabModelTest, AProjectWithoutABuildShowsNoRowsAndKeepsTheDocument) {
    ASSERT_NO_FATAL_FAILURE(openProject("signals:\n  a: 3\n", "signals: {}\n", ""));
    dto = load("configuration", "c1");
    ASSERT_TRUE(dto && dto->resource);
    document = std::dynamic_pointer_cast<Configuration>(dto->resource);
    tabController = controller();
    model = std::make_unique<ConfigurationTabModel>(*tabController, document);
    EXPECT_TRUE(model->rows().empty());
    // With no rows, index 0 is already past the end; the edit is answered as Unchanged and the
    // document keeps its entry.
    EXPECT_EQ(model->editValue(0, "1"), Edit::Unchanged);
    EXPECT_EQ(document->signals, (Entries{{"a", "3"}}));

    // No document at all: nothing to show or save.
    ConfigurationTabModel empty(*tabController, nullptr);
    EXPECT_TRUE(empty.rows().empty());
}

TEST(SanitizeSignal, GivesTheHeldValueOrTheTextUnchanged) {
    ProjectSpec spec;
    spec.interface.signals["v"] = ProjectSignal{"v", "Voltage", "0", 1, true, true};
    spec.interface.signals["flag"] = ProjectSignal{"flag", "BoolParameter", "0", 2, true, true};
    EXPECT_EQ(ostrel_algo::sanitizeSignal("v", "1500", spec), "1500");
    // 1.5 x 65535 is 98302.5, between two steps, and the result is 98303/65535 with the digits
    // needed to read back the same double. 1500 falls on a step and stays as typed.
    EXPECT_EQ(ostrel_algo::sanitizeSignal("v", "1.5", spec), "1.5000076295109483");
    EXPECT_EQ(ostrel_algo::sanitizeSignal("flag", "TRUE", spec), "1");
    // Refused and unknown: as given, never another number.
    EXPECT_EQ(ostrel_algo::sanitizeSignal("v", "volts", spec), "volts");
    EXPECT_EQ(ostrel_algo::sanitizeSignal("w", "abc", spec), "abc");

    // -0.00001 x 65535 is about -0.66, nearest to step -1, so the held number stays below zero and
    // its text must read back to it, sign included.
    const ostrel_algo::SignalValueCheck negative = ostrel_algo::checkSignalValue("v", "-0.00001", spec);
    ASSERT_TRUE(negative.ok);
    EXPECT_EQ(ostrel_test::leadingNumber(negative.text), negative.number);
    EXPECT_LT(negative.number, 0.0);
    // Negative zero equals zero but would normally print with a minus sign; the shown text drops
    // it.
    EXPECT_EQ(ostrel_algo::shownNumber(-0.0), "0.0");
}

} // namespace
