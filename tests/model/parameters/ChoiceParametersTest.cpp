/*
 * Checks parameters whose value is picked from a list built out of the project spec: sheets, ports
 * and signals. The tests fill a ProjectSpec, build a parameter from it, compare the options
 * offered, then pass texts to setAndCheck and read back what is stored. The kinds differ when they
 * refuse a text: a sheet becomes disabled, a port goes to -1, and a signal keeps its former value.
 * A port also accepts its first value as the item's own, so the order of calls on one port object
 * decides the results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/parameters/choice/HierarchicalSheet.h"
#include "model/parameters/choice/IOPort.h"
#include "model/parameters/choice/Signal.h"

namespace {

using ostrel::ConfigurationOption;

// Keeps the labels in list order, because the port tests look at marks such as "3*" or "(used)"
// that are in the label but not in the option's value.
std::vector<std::string> labels(const ostrel::ConfigParameter& p) {
    std::vector<std::string> result;
    for (const auto& option : p.getOptions()) {
        result.push_back(option.label);
    }
    return result;
}

// All ports start free. The vectors have as many entries as the counts say, since the tests mark a
// port by using its number as the index.
ProjectSpec portSpec() {
    ProjectSpec spec;
    spec.analogInputCount = 8;
    spec.analogOutputCount = 32;
    spec.digitalPortCount = 40;
    spec.analogInputsUsed = std::vector<bool>(8, false);
    spec.analogOutputsUsed = std::vector<bool>(32, false);
    spec.digitalPortStates = std::vector<int>(40, 0);
    return spec;
}

const ParameterCheckResult kOk{"", true};
const ParameterCheckResult kInUse{"Port already in use", false};

} // namespace

TEST(HierarchicalSheet, OffersOtherSheetsButNeitherTopNorItself) {
    ProjectSpec spec;
    // The names are entered unsorted, and the sheet without a name must not show up as an option.
    for (const char* name : {"sub2", "main", "sub1", ""}) {
        spec.sheets[name].name = name;
    }
    spec.topSheet = "main";
    spec.shownCircuits["main"] = {"sub1"}; // the top shows the sheet being edited
    ostrel::HierarchicalSheet sheet(spec, "sub1");
    EXPECT_EQ(sheet.getOptions(), (std::vector<ConfigurationOption>{{"Disabled", ""}, {"sub2", "sub2"}}));

    EXPECT_EQ(sheet.setAndCheck("sub2"), kOk);
    EXPECT_EQ(sheet.getString(), "sub2");
    for (const char* refused : {"main", "sub1", "other"}) {
        // Chooses a valid sheet again before each refusal, so the empty text afterwards proves
        // that this refusal cleared the choice.
        sheet.setAndCheck("sub2");
        EXPECT_EQ(sheet.setAndCheck(refused), (ParameterCheckResult{"Wrong option", false})) << refused;
        EXPECT_EQ(sheet.getString(), "") << refused;
    }
    sheet.setAndCheck("sub2");
    EXPECT_EQ(sheet.setAndCheck(""), kOk);
    EXPECT_EQ(sheet.getString(), "");
    EXPECT_EQ(sheet.getDouble(), 0.0);
}

// A sheet may show any circuit but the one it is placed in and those that show that one, directly or through others:
// either would make the circuit contain itself. Which circuit is the top does not matter: the one wanted here may be
// the top only because nothing shows it yet.
TEST(HierarchicalSheet, OffersEveryCircuitThatMakesNoLoop) {
    // Here shown maps a circuit to the circuits placed in it, and offered lists the expected
    // options in order, without the leading "Disabled". For example, if main shows gain and gain
    // shows filter, then filter may take neither main nor gain, which leaves zeta.
    struct Case {
        std::string what;
        std::map<std::string, std::set<std::string>> shown;
        std::string top;
        std::string edited;
        std::vector<std::string> offered;
    };
    const std::vector<Case> cases{
        {"the top, which nothing shows yet", {}, "filter", "main", {"filter", "gain", "zeta"}},
        {"not the circuit that shows the edited one", {{"main", {"filter"}}}, "main", "filter", {"gain", "zeta"}},
        {"not one that shows it through another",
         {{"main", {"gain"}}, {"gain", {"filter"}}},
         "main",
         "filter",
         {"zeta"}},
        {"what the edited circuit shows stays offered",
         {{"main", {"filter", "gain"}}},
         "main",
         "main",
         {"filter", "gain", "zeta"}},
        {"a loop already drawn is left out",
         {{"gain", {"zeta"}}, {"zeta", {"gain"}}},
         "main",
         "gain",
         {"filter", "main"}},
        {"a circuit not in the project", {{"main", {"filter"}}}, "main", "new", {"filter", "gain", "main", "zeta"}},
    };
    // In the row with a drawn loop, gain and zeta show each other, so following the links from one
    // to the next must still come to an end.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ProjectSpec spec;
        for (const char* name : {"zeta", "main", "gain", "filter"}) {
            spec.sheets[name].name = name;
        }
        spec.shownCircuits = test.shown;
        spec.topSheet = test.top;
        ostrel::HierarchicalSheet sheet(spec, test.edited);
        std::vector<ConfigurationOption> offered{{"Disabled", ""}};
        for (const std::string& name : test.offered) {
            offered.push_back({name, name});
        }
        EXPECT_EQ(sheet.getOptions(), offered);
        // Tries all four circuits, not just the offered ones, so that the option list and the
        // check in setAndCheck cannot drift apart.
        for (const char* name : {"zeta", "main", "gain", "filter"}) {
            const bool accepted = std::find(test.offered.begin(), test.offered.end(), name) != test.offered.end();
            EXPECT_EQ(sheet.setAndCheck(name).ok, accepted) << name;
            EXPECT_EQ(sheet.getString(), accepted ? name : "") << name;
        }
    }
}

TEST(IOPort, AnalogInputLabelsAndInUseRules) {
    ProjectSpec spec = portSpec();
    spec.analogInputsUsed[3] = true;
    spec.analogInputsUsed[5] = true;
    ostrel::AIPort port(spec);
    EXPECT_EQ(port.getString(), "-1");
    EXPECT_EQ(port.getDouble(), -1.0);

    // Port 3 is marked as used in the spec, yet the first value is taken without a refusal, since
    // the mark stems from this item. From then on it is shown as "3*", while port 5 stays "5
    // (used)".
    EXPECT_EQ(port.setAndCheck("3"), kOk); // the item's own port
    EXPECT_EQ(labels(port), (std::vector<std::string>{"Disabled", "0", "1", "2", "3*", "4", "5 (used)", "6", "7"}));
    // "Disabled" fills index 0, so port n is found at index n + 1.
    EXPECT_EQ(port.getOptions()[4].value, "3");
    EXPECT_EQ(port.getOptions()[0].value, "-1");

    // One port object runs through all the rows, so their order matters. The refused "5" sets the
    // port to -1 and thereby gives up port 3, which is why "3" is refused next. Texts that are no
    // option, such as "abc" and "99", disable the port but still count as accepted; the "6" before
    // each makes the change to -1 visible.
    const struct {
        const char* text;
        ParameterCheckResult result;
        int port;
    } steps[] = {
        {"5", kInUse, -1}, {"3", kInUse, -1}, // no longer its own once it has let go of it
        {"4", kOk, 4},     {"-1", kOk, -1},   {"6", kOk, 6}, {"abc", kOk, -1}, {"6", kOk, 6}, {"99", kOk, -1},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(port.setAndCheck(step.text), step.result) << step.text;
        EXPECT_EQ(port.getPort(), step.port) << step.text;
    }
}

// Each block builds a new port, because the exception for a used port holds for the first call of
// setAndCheck on an object.
TEST(IOPort, FirstValueIsAlwaysAccepted) {
    ProjectSpec spec = portSpec();
    spec.analogOutputsUsed[31] = true;
    spec.digitalPortStates[7] = 1;
    {
        ostrel::AOPort port(spec);
        EXPECT_EQ(port.setAndCheck("31"), kOk);
        EXPECT_EQ(port.getString(), "31");
        EXPECT_EQ(labels(port).back(), "31*");
        // 32 outputs plus "Disabled".
        EXPECT_EQ(labels(port).size(), 33u);
    }
    {
        ostrel::DIPort port(spec);
        EXPECT_EQ(port.setAndCheck("7"), kOk);
        EXPECT_EQ(port.getString(), "7");
    }
    {
        // A first text that is no option disables the port and counts as the first value.
        ostrel::AOPort port(spec);
        EXPECT_EQ(port.setAndCheck("abc"), kOk);
        EXPECT_EQ(port.getString(), "-1");
        // The first block could take port 31 as its first value; here "abc" has used up that turn,
        // so the mark in the spec counts.
        EXPECT_EQ(port.setAndCheck("31"), kInUse);
    }
}

// A state of 1 is labelled as an output, 2 as an input and 5 as unknown. Each of them blocks the
// port for both DIPort and DOPort.
TEST(IOPort, DigitalPortsAreTakenInEitherDirection) {
    ProjectSpec spec = portSpec();
    spec.digitalPortStates[7] = 1;
    spec.digitalPortStates[8] = 2;
    spec.digitalPortStates[9] = 5;
    for (bool input : {true, false}) {
        SCOPED_TRACE(input ? "DIPort" : "DOPort");
        std::unique_ptr<ostrel::DIOPort> port;
        if (input) {
            port = std::make_unique<ostrel::DIPort>(spec);
        } else {
            port = std::make_unique<ostrel::DOPort>(spec);
        }
        // Spends the first value on "Disabled", so that ports 7 to 9 are then judged by their
        // state and not taken as the item's own.
        EXPECT_EQ(port->setAndCheck("-1"), kOk);
        const auto shown = labels(*port);
        ASSERT_EQ(shown.size(), 41u);
        EXPECT_EQ(shown[8], "7 (used as output)");
        EXPECT_EQ(shown[9], "8 (used as input)");
        EXPECT_EQ(shown[10], "9 (unknown state)");
        EXPECT_EQ(port->setAndCheck("7"), kInUse);
        EXPECT_EQ(port->setAndCheck("8"), kInUse);
        EXPECT_EQ(port->setAndCheck("9"), kInUse);
        EXPECT_EQ(port->setAndCheck("10"), kOk);
        EXPECT_EQ(port->getDouble(), 10.0);
    }

    // As a first value, port 8 is accepted by an output although its state says input, and
    // choosing it again stays allowed.
    ostrel::DOPort own(spec);
    EXPECT_EQ(own.setAndCheck("8"), kOk);
    EXPECT_EQ(labels(own)[9], "8*");
    EXPECT_EQ(own.setAndCheck("8"), kOk);
    ostrel::DOPort odd(spec);
    EXPECT_EQ(odd.setAndCheck("9"), kOk);
    // The label for an unknown state takes precedence over the star of the item's own port.
    EXPECT_EQ(labels(odd)[10], "9 (unknown state)");
}

// With no ports in the spec, "3" is no option and leaves the port disabled, with an accepted
// result.
TEST(IOPort, EmptySpecOffersOnlyDisabled) {
    const ProjectSpec spec;
    ostrel::DIPort port(spec);
    EXPECT_EQ(port.getOptions(), (std::vector<ConfigurationOption>{{"Disabled", "-1"}}));
    EXPECT_EQ(port.setAndCheck("3"), kOk);
    EXPECT_EQ(port.getString(), "-1");
}

namespace {

// The four signals cover the cases that matter: "a" is public but not writable, "c" is writable
// but not public, and "b" and "B" are both. They are entered out of order so that the sorting
// shows.
ProjectSpec specWithSignals() {
    ProjectSpec spec;
    const struct {
        const char* name;
        bool isPublic;
        bool writable;
    } signals[] = {{"b", true, true}, {"a", true, false}, {"c", false, true}, {"B", true, true}};
    for (const auto& s : signals) {
        ProjectSignal signal;
        signal.name = s.name;
        signal.type = "Voltage";
        signal.isPublic = s.isPublic;
        signal.writable = s.writable;
        spec.interface.signals[s.name] = signal;
    }
    return spec;
}

} // namespace

TEST(Signal, ReadOnlyOffersPublicSignalsSortedByName) {
    ostrel::ReadOnlySignal readOnly(specWithSignals());
    // Sorting goes by character code, so the capital "B" comes before "a". The signal "c" is
    // missing because it is not public.
    EXPECT_EQ(labels(readOnly), (std::vector<std::string>{"Disabled", "B", "a", "b"}));
    EXPECT_EQ(readOnly.getOptions()[0].value, "");
    EXPECT_EQ(readOnly.getOptions()[2].value, "a");

    EXPECT_EQ(readOnly.setAndCheck("a"), kOk);
    EXPECT_EQ(readOnly.getString(), "a");
    EXPECT_EQ(readOnly.setAndCheck("c"), (ParameterCheckResult{"Signal not found", false}));
    EXPECT_EQ(readOnly.getString(), "a"); // a refused signal keeps the previous one
    EXPECT_EQ(readOnly.setAndCheck(""), kOk);
    EXPECT_EQ(readOnly.getString(), "");
    EXPECT_EQ(readOnly.getDouble(), 0.0);
}

TEST(Signal, WritableOffersOnlyPublicWritableSignals) {
    ostrel::WritableSignal writable(specWithSignals());
    EXPECT_EQ(labels(writable), (std::vector<std::string>{"Disabled", "B", "b"}));
    EXPECT_EQ(writable.setAndCheck("b"), kOk);
    // "a" exists and is public, but it cannot be written, so it gets the same message as an
    // unknown name.
    EXPECT_EQ(writable.setAndCheck("a"), (ParameterCheckResult{"Signal not found", false}));
    EXPECT_EQ(writable.getString(), "b");
}

TEST(Signal, NoBuildOffersOnlyDisabled) {
    ostrel::ReadOnlySignal none{ProjectSpec{}};
    EXPECT_EQ(none.getOptions(), (std::vector<ConfigurationOption>{{"Disabled", ""}}));
    EXPECT_EQ(none.setAndCheck(""), kOk);
}
