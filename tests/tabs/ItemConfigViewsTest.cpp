/*
 * Checks which row a parameter's type gets, and how the three rows (text entry, file path and
 * drop-down) pass values between their widgets and the parameter. The views are built over
 * in-memory widgets, so a test types, clicks or picks by acting on the widget itself. A value
 * reaches the parameter only in fixValue, which reports a refusal through the row's message. After
 * a refusal the text and file rows keep what was entered, while the drop-down goes back to its
 * first entry. A scripted parameter records what it was asked, so the tests can also tell when it
 * was not asked.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/ProjectSpec.h"
#include "model/parameters/ConfigParameter.h"
#include "model/parameters/ParameterFactory.h"
#include "support/ManualAssetManager.h"
#include "support/MemoryWidgets.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "tabs/circuit/ItemConfigFilePath.h"
#include "tabs/circuit/ItemConfigSelect.h"
#include "tabs/circuit/ItemConfigTextEntry.h"
#include "tabs/circuit/ItemConfigViewKind.h"

namespace {

using ostrel::ConfigurationOption;
using ostrel_test::MemoryConfigurationWidget;
using ostrel_test::MemorySelectWidget;
using ostrel_test::MemoryTextEntryWidget;

// A parameter that accepts the texts of its table (storing the normalised form) and refuses every other text with a
// message naming it, keeping its value. It records every text it was asked to check.
class ScriptedParameter : public ostrel::ConfigParameter {
public:
    ScriptedParameter(std::string initial, std::map<std::string, std::string> accepted,
                      std::vector<ConfigurationOption> choices = {})
        : value(std::move(initial)), accepts(std::move(accepted)), options(std::move(choices)) {}

    // The text is recorded before the look-up, so a refused one is in checked too. With {"1k",
    // "1.0e3"} in the table, "1k" stores "1.0e3"; "abc" is not a key and leaves value alone.
    // Acceptance carries a remark so that a row wrongly showing it would be noticed.
    ParameterCheckResult setAndCheck(const std::string& text) override {
        checked.push_back(text);
        if (auto found = accepts.find(text); found != accepts.end()) {
            value = found->second;
            return {"a remark", true};
        }
        return {"refused " + text, false};
    }
    double getDouble() const override { return 0.0; }
    std::string getString() const override { return value; }
    std::vector<ConfigurationOption> getOptions() const override { return options; }

    std::string value;
    std::map<std::string, std::string> accepts;
    std::vector<ConfigurationOption> options;
    std::vector<std::string> checked;
};

// The parameter in two forms: the owner, which a test moves into the view, and a raw pointer for
// looking at the parameter afterwards. The raw pointer owns nothing and holds only while the view
// keeps the parameter alive.
struct Made {
    std::unique_ptr<ScriptedParameter> parameter;
    ScriptedParameter* raw;
};

Made scripted(std::string initial, std::map<std::string, std::string> accepted,
              std::vector<ConfigurationOption> choices = {}) {
    auto parameter = std::make_unique<ScriptedParameter>(std::move(initial), std::move(accepted), std::move(choices));
    // Taken before the move below, which leaves the local owner null.
    ScriptedParameter* raw = parameter.get();
    return {std::move(parameter), raw};
}

class ItemConfigViewsTest : public testing::Test {
protected:
    // The reference cast throws std::bad_cast when the row is not the in-memory kind, so a test
    // stops there rather than go on with a wrong object.
    MemoryConfigurationWidget& rowOf(ConfigurationWidgetBase& row) {
        return dynamic_cast<MemoryConfigurationWidget&>(row);
    }

    // GoogleTest builds a new fixture for each test, so the attributes and dialogs a test counts
    // are its own. As members, both objects also outlive the views, which are locals of the test
    // bodies.
    ostrel_test::ScriptedAccessoryBuilder builder;
    ostrel_test::ManualAssetManager assets;
};

TEST(ItemConfigViewKindTest, EachParameterTypeGetsItsRow) {
    const std::vector<std::pair<std::string, ItemConfigViewKind>> cases{
        {"BoolParameter", ItemConfigViewKind::Switch},
        {"Voltage", ItemConfigViewKind::TextEntry},
        {"Resistance", ItemConfigViewKind::TextEntry},
        {"Flux", ItemConfigViewKind::TextEntry},
        {"ItemName", ItemConfigViewKind::TextEntry},
        {"LabelName", ItemConfigViewKind::TextEntry},
        {"HierarchicalPinName", ItemConfigViewKind::TextEntry},
        {"Range", ItemConfigViewKind::TextEntry},
        {"Time", ItemConfigViewKind::TextEntry},
        {"TimeSpan", ItemConfigViewKind::TextEntry}, // a plot's time span is typed like any other number
        {"FileName", ItemConfigViewKind::FilePath},
        {"AIPort", ItemConfigViewKind::Select},
        {"DOPort", ItemConfigViewKind::Select},
        {"HierarchicalSheet", ItemConfigViewKind::Select},
        {"ReadOnlySignal", ItemConfigViewKind::Select},
        {"WritableSignal", ItemConfigViewKind::Select},
        {"Integer", ItemConfigViewKind::None},
        {"voltage", ItemConfigViewKind::None}, // whole names, case counts
        {"Voltage ", ItemConfigViewKind::None},
        {"", ItemConfigViewKind::None},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports each wrong type; the quotes
    // make a trailing space visible in the failure.
    for (const auto& [type, kind] : cases) {
        EXPECT_EQ(itemConfigViewKind(type), kind) << "'" << type << "'";
    }
}

TEST_F(ItemConfigViewsTest, ATextRowShowsTheParameterAndChecksWhatIsTyped) {
    auto [parameter, raw] = scripted("10.0", {{"1k", "1.0e3"}, {"", "0.0"}});
    ItemConfigTextEntry view("Resistance (Ohm)", std::move(parameter), builder, assets);

    auto& entry = dynamic_cast<MemoryTextEntryWidget&>(*view.entry);
    MemoryConfigurationWidget& row = rowOf(*view.row);
    EXPECT_EQ(row.title, "Resistance (Ohm)");
    EXPECT_EQ(row.hosted, view.entry.get());
    EXPECT_EQ(view.getShowable(), &row);
    EXPECT_EQ(entry.text, "10.0");
    // ASSERT, since both elements are indexed next. The entry hands over its attributes before the
    // row does, and the indexes rely on that order.
    ASSERT_EQ(builder.widgetAttributes.size(), 2u);
    EXPECT_EQ(builder.widgetAttributes[0].foregroundColor, "text"); // the entry
    EXPECT_EQ(builder.widgetAttributes[1].width, 35.0f);            // the row's title column
    EXPECT_EQ(builder.widgetAttributes[1].paddingRight, 2.0f);
    EXPECT_EQ(view.getValuePair(), (std::pair<std::string, std::string>{"param", "value"}));

    // setValue changes only the widget's text. The refusal appears once fixValue runs, and
    // getValue goes on giving the typed "abc" although the parameter still holds "10.0".
    view.setValue("abc");
    EXPECT_EQ(view.getValue(), "abc");
    EXPECT_FALSE(view.fixValue());
    EXPECT_EQ(row.message, "refused abc");
    EXPECT_EQ(entry.text, "abc") << "the text stays as typed, to be mended";

    // Written to the widget directly, as typing would, so fixValue has to read the text from
    // there. The parameter stores "1k" as "1.0e3", and the view then shows that form.
    entry.text = "1k";
    EXPECT_TRUE(view.fixValue());
    EXPECT_EQ(row.message, "") << "an accepted text clears the message, and shows no remark";
    EXPECT_EQ(view.getValue(), "1.0e3");
    // One check for each fixValue and no more: neither building the view nor setValue consults the
    // parameter.
    EXPECT_EQ(raw->checked, (std::vector<std::string>{"abc", "1k"}));
}

// The same round with a parameter from the factory: "2.5" comes back as "2.50", while "soon" is
// refused and stays in the entry. Only the presence of a message is checked, not its wording.
TEST_F(ItemConfigViewsTest, ARealParameterNormalisesAndRefuses) {
    const ProjectSpec spec;
    const ParameterFactory parameters(spec);
    ItemConfigTextEntry span("Time Span (s)", parameters.createConfigParameter("TimeSpan", "main"), builder, assets);
    span.setValue("2.5");
    EXPECT_TRUE(span.fixValue());
    EXPECT_EQ(span.getValue(), "2.50");
    span.setValue("soon");
    EXPECT_FALSE(span.fixValue());
    EXPECT_EQ(span.getValue(), "soon");
    EXPECT_NE(rowOf(*span.row).message, "");
}

TEST_F(ItemConfigViewsTest, AFileRowBrowsesAndChecksOnlyAtApply) {
    auto [parameter, raw] = scripted("a.v", {{"b.v", "b.v"}});
    ItemConfigFilePath view("File ", std::move(parameter), builder, assets);
    MemoryConfigurationWidget& row = rowOf(*view.row);
    EXPECT_TRUE(row.buttonShown);
    EXPECT_EQ(row.buttonText, "Browse");

    // Each click takes the next answer: a cancelled dialog, then a path the parameter refuses and,
    // after the first fixValue, one it accepts.
    builder.fileAnswers = {"", "/tmp/x.v", "b.v"};
    ASSERT_TRUE(row.click()); // cancelled
    EXPECT_EQ(view.getValue(), "a.v");
    ASSERT_TRUE(row.click());
    EXPECT_EQ(view.getValue(), "/tmp/x.v");
    EXPECT_TRUE(raw->checked.empty());
    // The cancelled dialog counts as well, hence two after two clicks.
    ASSERT_EQ(builder.dialogs.size(), 2u);
    EXPECT_EQ(builder.dialogs[0].kind, "file");
    EXPECT_EQ(builder.dialogs[0].caption, "Choose the verilog file");
    EXPECT_EQ(builder.dialogs[0].folder, "");

    EXPECT_FALSE(view.fixValue());
    EXPECT_EQ(row.message, "refused /tmp/x.v");
    EXPECT_EQ(view.getValue(), "/tmp/x.v") << "beside its refusal, to be chosen again";
    // The third answer, "b.v", replaces the refused path; its acceptance also clears the old
    // message.
    ASSERT_TRUE(row.click());
    EXPECT_TRUE(view.fixValue());
    EXPECT_EQ(row.message, "");
}

TEST_F(ItemConfigViewsTest, ADropDownShowsLabelsStoresValuesAndFallsBackToItsFirstEntry) {
    // Each choice is a label and the value behind it, so "1 (used)" stands for "1". The
    // parameter's table leaves out "1", which makes the used port one that the drop-down offers
    // but the parameter refuses.
    const std::vector<ConfigurationOption> choices{{"Disabled", "-1"}, {"0", "0"}, {"1 (used)", "1"}, {"2", "2"}};
    auto [parameter, raw] = scripted("1", {{"-1", "-1"}, {"0", "0"}, {"2", "2"}}, choices);
    ItemConfigSelect view("Port ", std::move(parameter), builder, assets);
    auto& selector = dynamic_cast<MemorySelectWidget&>(*view.selector);
    MemoryConfigurationWidget& row = rowOf(*view.row);

    EXPECT_EQ(selector.values, (std::vector<std::string>{"Disabled", "0", "1 (used)", "2"}));
    EXPECT_EQ(selector.index, 2) << "opens on the parameter's value";
    EXPECT_EQ(view.getValue(), "1");

    // The selection does not move to an offered value: "2" sits at index 3, yet the index stays 2.
    // "7" is not among the values, so the selection drops to index 0, whose value is "-1".
    view.setValue("2"); // an offered value keeps the selection
    EXPECT_EQ(selector.index, 2);
    view.setValue("7");
    EXPECT_EQ(selector.index, 0);
    EXPECT_EQ(view.getValue(), "-1");

    // Index 3 carries the value "2", and it is this value, not the label, that the parameter is
    // given.
    selector.pick(3);
    EXPECT_TRUE(view.fixValue());
    EXPECT_EQ(raw->value, "2");
    EXPECT_EQ(row.message, "");

    // Index 2 carries "1". The refused choice is not kept as a text row would keep it: the
    // selection returns to index 0. Picking index 1 then has "0" accepted, but "refused 1" stays,
    // where a text row would have cleared it.
    selector.pick(2); // the parameter refuses a used port
    EXPECT_FALSE(view.fixValue());
    EXPECT_EQ(row.message, "refused 1");
    EXPECT_EQ(selector.index, 0);
    selector.pick(1);
    EXPECT_TRUE(view.fixValue());
    EXPECT_EQ(row.message, "refused 1") << "a success leaves the message as it was";
}

TEST_F(ItemConfigViewsTest, ADropDownWithoutChoicesIsEmptyAndNeverAccepted) {
    auto [parameter, raw] = scripted("", {{"", ""}});
    ItemConfigSelect view("Signal ", std::move(parameter), builder, assets);
    auto& selector = dynamic_cast<MemorySelectWidget&>(*view.selector);
    MemoryConfigurationWidget& row = rowOf(*view.row);
    // With no entries there is no selection, which the index -1 stands for; setValue below has
    // nothing to fall back to.
    ASSERT_EQ(selector.getIndex(), -1);

    view.setValue("anything");
    EXPECT_EQ(view.getValue(), "");
    // The view refuses by itself, with its own message, before the parameter is asked: checked is
    // still empty afterwards.
    EXPECT_FALSE(view.fixValue());
    EXPECT_TRUE(row.messageShown);
    EXPECT_EQ(row.message, ItemConfigSelect::noChoicesMessage);
    EXPECT_TRUE(raw->checked.empty()) << "no value was invented for the parameter";
    EXPECT_EQ(view.getValue(), "");
}

} // namespace
