/*
 * Writes generated documents, reads the bytes back and checks that nothing changed, for circuits,
 * monitors, configurations, log setups and application settings. Generator supplies text and
 * numbers chosen to strain the YAML writer, seeded from the round number so that a failing round
 * can be repeated. A round compares the document read with the one written, then writes it again
 * and expects the same bytes. Two further tests use fixed content: names that outgrow the reader's
 * key limit, and content that must be refused on writing or on reading.
 */
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "FileTestHelpers.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/files/ApplicationConfigParser.h"
#include "model/files/ApplicationConfigSerializer.h"
#include "model/files/designs/DesignFile.h"
#include "model/files/designs/ItemPositions.h"
#include "model/files/designs/StudioCircuitParser.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/files/designs/StudioMonitorParser.h"
#include "model/files/designs/StudioMonitorSerializer.h"
#include "model/files/signalmaps/StudioConfigurationParser.h"
#include "model/files/signalmaps/StudioConfigurationSerializer.h"
#include "model/files/signalmaps/StudioLogSetupParser.h"
#include "model/files/signalmaps/StudioLogSetupSerializer.h"
#include "model/resources/ApplicationConfig.h"
#include "model/resources/Circuit.h"
#include "model/resources/Configuration.h"
#include "model/resources/LogSetup.h"
#include "model/resources/Monitor.h"

namespace {

// Rounds for each test that uses the generator. Their seeds start 1000 apart, so beyond 1000
// rounds the tests would begin to share seeds.
constexpr int kCases = 300;

// Pieces that stress the writer's quoting: YAML indicators, words the reader would take for other types, white
// space at either end, characters outside ASCII. Names take these only.
const std::vector<std::string>& namePieces() {
    // Built on first use and kept until the program ends, so references to the pieces stay valid.
    // Pieces are joined without a separator, so neighbours form new tokens: "-" followed by " "
    // looks like the start of a list entry.
    static const std::vector<std::string> pieces = {"a",
                                                    "Z",
                                                    "0",
                                                    "1.5",
                                                    "-",
                                                    "- ",
                                                    "?",
                                                    ":",
                                                    " :",
                                                    ": ",
                                                    "#",
                                                    " #",
                                                    "'",
                                                    "\"",
                                                    "\\",
                                                    "{",
                                                    "}",
                                                    "[",
                                                    "]",
                                                    ",",
                                                    "&",
                                                    "*x",
                                                    "!",
                                                    "|",
                                                    ">",
                                                    "%",
                                                    "@",
                                                    "`",
                                                    " ",
                                                    "  ",
                                                    "=",
                                                    "<<",
                                                    "~",
                                                    "y",
                                                    "true",
                                                    "null",
                                                    "No",
                                                    "0x1F",
                                                    "1e3",
                                                    ".5",
                                                    "0o7",
                                                    "---",
                                                    "...",
                                                    "ü",
                                                    "名",
                                                    "😀",
                                                    "\xC2\xA0",
                                                    "\xEF\xBB\xBF",
                                                    "\xE2\x80\x8B",
                                                    ".inf",
                                                    "-.nan",
                                                    "\xEF\xBF\xBD"};
    return pieces;
}

// Values may also hold line breaks, tabs and other control characters: they are quoted with escapes.
const std::vector<std::string>& valueOnlyPieces() {
    // Kept apart from the name pieces because the writers refuse control characters in names: one
    // of these in a name would make serialize() throw and end a round trip early.
    static const std::vector<std::string> pieces = {"\n", "\r\n", "\t", "\x01", "\x1b", "\x7f", "\xC2\x85", "\r"};
    return pieces;
}

// Seeded source of test content. The sequence of mt19937 is fixed by the C++ standard, and below()
// takes a plain remainder instead of a standard distribution, whose results differ between
// libraries, so a seed draws the same numbers everywhere.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : random(seed) {}

    // Gives 0 to bound - 1. A bound of 0 gives 0 without a division by zero and without drawing a
    // number. The remainder favours small results slightly, which does not matter here.
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : random() % bound; }
    // chance(30) holds for the draws 0 to 29 out of 0 to 99, so 0 is never true and 100 always is.
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }

    // Joins random pieces, usually up to 7 of them, and none at all gives the empty string. The
    // flag allows control characters among the pieces. A call may also return one name piece
    // repeated 300 to 699 times, or a mix of 200 to 399 pieces.
    std::string text(bool value) {
        // Mostly short, sometimes long enough to pass the library's limits on simple keys. Now and then a long run of
        // one piece: quoted and escaped, a run of quotes or backslashes grows past those limits.
        std::size_t length = below(8);
        if (chance(5)) {
            if (chance(30)) {
                const std::string& piece = namePieces()[below(namePieces().size())];
                std::string run;
                for (std::size_t count = 300 + below(400); count > 0; --count) {
                    run += piece;
                }
                return run;
            }
            length = 200 + below(200);
        }
        std::string result;
        for (std::size_t i = 0; i < length; ++i) {
            // The flag is tested first, so a name can neither take a control character nor use up
            // a draw here.
            if (value && chance(15)) {
                result += valueOnlyPieces()[below(valueOnlyPieces().size())];
            } else {
                result += namePieces()[below(namePieces().size())];
            }
        }
        return result;
    }
    std::string name() { return text(false); }
    std::string value() { return text(true); }

    // Doubles that are hard to write as text and read back exactly: whole numbers from -1000 to
    // 999, sevenths, which mostly have no finite decimal form, the coordinate limit with either
    // sign, the smallest positive double, negative zero, and fractions up to about 4.29.
    double number() {
        switch (below(6)) {
        case 0:
            // The cast to a signed type comes before the subtraction: in the unsigned type of
            // below(), 5 - 1000 would wrap round to a huge number.
            return static_cast<double>(static_cast<std::int64_t>(below(2000)) - 1000);
        case 1:
            return (static_cast<double>(below(1000000)) - 500000.0) / 7.0;
        case 2:
            return ostrel::kMaxItemCoordinate * (chance(50) ? 1 : -1); // the farthest a file may place an item
        case 3:
            return std::numeric_limits<double>::denorm_min();
        case 4:
            // Equals 0.0 when compared, so the comparison of items cannot tell whether the sign
            // survived. The comparison of the rewritten bytes can, if the sign is written.
            return -0.0;
        default:
            return static_cast<double>(random()) * 1e-9;
        }
    }

    // Quarter turns have parts of exactly 0, 1 or -1, so they can be compared with == after
    // reading.
    std::complex<double> orientation() {
        static const std::complex<double> turns[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        return turns[below(4)];
    }

    // Each draw advances this state, so adding or removing a draw changes all content that follows
    // it for the same seed.
    std::mt19937 random;
};

// What a design file holds of an item, in a form that compares.
using StoredItem = std::tuple<std::string, double, double, std::complex<double>, std::map<std::string, std::string>>;

// Tuples and maps bring their own ==, so two designs compare in one step whatever their type. What
// is not copied here may differ unnoticed, such as a circuit's is_main, which the circuit test
// checks by itself.
std::map<std::string, StoredItem> stored(const Design& design) {
    std::map<std::string, StoredItem> items;
    for (const auto& [name, item] : design.items) {
        // The key is the one the design files the item under, while its "Name" attribute is
        // compared among the attributes. Copying those into a std::map gives them a fixed order,
        // also in failure messages.
        items[name] = {item.spec.typeName, item.x, item.y, item.orientation,
                       std::map<std::string, std::string>(item.attributes.begin(), item.attributes.end())};
    }
    return items;
}

// The caller names the document type it expects and checks the pointer for null before using it.
template <typename Document>
std::unique_ptr<Document> readBack(ResourceParser& parser, const std::vector<char>& bytes) {
    return ostrel_test::parseAs<Document>(parser, ostrel_test::text(bytes));
}

class RoundTripTest : public testing::Test {
protected:
    // Items of every kind of the factory, with attributes as the editor or an older file could leave them.
    void fill(Design& design, DesignItemFactory& factory, std::size_t kinds, Generator& generate) {
        // From 0 to 5 items, so documents without any item are tried too.
        const std::size_t count = generate.below(6);
        for (std::size_t i = 0; i < count; ++i) {
            // The kind is picked by number from 0 to kinds - 1, so kinds must be the count of the
            // catalogue that belongs to this factory.
            std::unique_ptr<DesignItem> item = factory.createItem(static_cast<unsigned int>(generate.below(kinds)));
            // A failed ASSERT leaves just this method, not the test that called it: the test is
            // marked as failed but goes on with the items made so far.
            ASSERT_NE(item, nullptr);
            for (std::size_t extra = generate.below(4); extra > 0; --extra) {
                // Adds up to three attributes. A generated name may be empty or match an existing
                // attribute, whose value is then replaced.
                item->attributes[generate.name()] = generate.value();
            }
            // Changes values through the reference and adds or removes no key, so the iteration
            // stays valid.
            for (auto& [key, value] : item->attributes) {
                if (generate.chance(30)) {
                    value = generate.value();
                }
            }
            // A block's source is only looked up when a file is named; the generated text names none.
            if (const auto file = item->attributes.find("FileName"); file != item->attributes.end()) {
                file->second.clear();
            }
            const std::string name = generate.name();
            // Set after the random changes, which may have touched "Name", so that the attribute
            // and the key in the design agree.
            item->attributes["Name"] = name;
            item->x = generate.number();
            item->y = generate.number();
            item->orientation = generate.orientation();
            // The orientation is held twice, as a number and as text, and stored() compares both.
            // Writing the text last keeps the two in step whatever the random changes left in
            // "orient".
            item->attributes["orient"] = ostrel::design_file::formatOrientation(item->orientation);
            // A repeated name, for instance a second empty one, replaces the earlier item, so a
            // design may end up with fewer items than were made.
            design.items.insert_or_assign(name, std::move(*item));
        }
    }

    ostrel_test::LogCapture quiet{ostrel::ERROR + 1};
    // The catalogues must stay declared before the factories, which hold their addresses, so that
    // they are built first and destroyed last.
    CircuitItemsSpec circuitCatalogue;
    MonitorItemsSpec monitorCatalogue;
    CircuitItemFactory circuitFactory{&circuitCatalogue};
    MonitorItemFactory monitorFactory{&monitorCatalogue};
};

} // namespace

// Content is compared first, because a loss that happens on both writings would still give equal
// bytes. The bytes are compared as well, because documents that compare equal could still be
// written differently.
TEST_F(RoundTripTest, Circuits) {
    StudioCircuitSerializer writer;
    StudioCircuitParser reader{&circuitFactory};
    for (int round = 0; round < kCases; ++round) {
        Generator generate(1000 + round);
        Circuit circuit;
        circuit.is_main = generate.chance(50);
        fill(circuit, circuitFactory, CircuitItemsSpec::kindCount, generate);
        const std::vector<char> bytes = writer.serialize(circuit);
        // Shows the whole document with a failure; 1000 plus the round is the seed that makes it
        // again.
        SCOPED_TRACE("round " + std::to_string(round) + ":\n" + ostrel_test::text(bytes));
        const auto read = readBack<Circuit>(reader, bytes);
        // Fatal, as the lines below dereference the pointer. It also ends the test at the first
        // bad round instead of going on through the rest.
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->is_main, circuit.is_main);
        ASSERT_EQ(stored(*read), stored(circuit));
        ASSERT_EQ(ostrel_test::text(writer.serialize(*read)), ostrel_test::text(bytes));
    }
}

// Follows the circuit test with the monitor factory and seeds from 2000. stored() covers all that
// is compared of a monitor before the bytes.
TEST_F(RoundTripTest, Monitors) {
    StudioMonitorSerializer writer;
    StudioMonitorParser reader{&monitorFactory};
    for (int round = 0; round < kCases; ++round) {
        Generator generate(2000 + round);
        Monitor monitor;
        fill(monitor, monitorFactory, MonitorItemsSpec::kindCount, generate);
        const std::vector<char> bytes = writer.serialize(monitor);
        SCOPED_TRACE("round " + std::to_string(round) + ":\n" + ostrel_test::text(bytes));
        const auto read = readBack<Monitor>(reader, bytes);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(stored(*read), stored(monitor));
        ASSERT_EQ(ostrel_test::text(writer.serialize(*read)), ostrel_test::text(bytes));
    }
}

// Both kinds get the same signals, so if one passes and the other fails, the cause lies in that
// kind's own writer or reader.
TEST_F(RoundTripTest, ConfigurationsAndLogSetups) {
    StudioConfigurationSerializer configurationWriter;
    StudioConfigurationParser configurationReader;
    StudioLogSetupSerializer logSetupWriter;
    StudioLogSetupParser logSetupReader;
    for (int round = 0; round < kCases; ++round) {
        Generator generate(3000 + round);
        std::map<std::string, std::string> signals;
        for (std::size_t count = generate.below(8); count > 0; --count) {
            // Since C++17 the right side of an assignment is evaluated first, so the value is
            // drawn before the name. Equal names merge, which may leave fewer than the 0 to 7
            // signals drawn.
            signals[generate.name()] = generate.value();
        }
        Configuration configuration;
        configuration.signals = signals;
        LogSetup logSetup;
        logSetup.signals = signals;

        const std::vector<char> bytes = configurationWriter.serialize(configuration);
        SCOPED_TRACE("round " + std::to_string(round) + ":\n" + ostrel_test::text(bytes));
        const auto readConfiguration = readBack<Configuration>(configurationReader, bytes);
        ASSERT_NE(readConfiguration, nullptr);
        ASSERT_EQ(readConfiguration->signals, signals);
        ASSERT_EQ(ostrel_test::text(configurationWriter.serialize(*readConfiguration)), ostrel_test::text(bytes));

        // The trace set above still applies here, so a failure of the log setup is shown with the
        // bytes of the configuration.
        const std::vector<char> logSetupBytes = logSetupWriter.serialize(logSetup);
        const auto readLogSetup = readBack<LogSetup>(logSetupReader, logSetupBytes);
        ASSERT_NE(readLogSetup, nullptr);
        ASSERT_EQ(readLogSetup->signals, signals);
        ASSERT_EQ(ostrel_test::text(logSetupWriter.serialize(*readLogSetup)), ostrel_test::text(logSetupBytes));
    }
}

// Settings are compared field by field, and lists and maps may be empty. A new field needs its own
// line here, or a loss of it would show at most in the bytes.
TEST_F(RoundTripTest, ApplicationSettings) {
    ApplicationConfigSerializer writer;
    ApplicationConfigParser reader;
    for (int round = 0; round < kCases; ++round) {
        Generator generate(4000 + round);
        ApplicationConfig config;
        for (std::size_t count = generate.below(4); count > 0; --count) {
            // The slash makes the entry an absolute path and keeps it from being empty when the
            // generated name is.
            config.projects.push_back("/" + generate.name());
        }
        for (std::size_t count = generate.below(6); count > 0; --count) {
            config.deviceNames[generate.name()] = generate.name();
        }
        // Drawn as a value, so unlike the unit names it may hold line breaks and other control
        // characters.
        config.tokenId = generate.value();
        config.darkMode = generate.chance(50);

        const std::vector<char> bytes = writer.serialize(config);
        SCOPED_TRACE("round " + std::to_string(round) + ":\n" + ostrel_test::text(bytes));
        const auto read = readBack<ApplicationConfig>(reader, bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->projects, config.projects);
        EXPECT_EQ(read->deviceNames, config.deviceNames);
        EXPECT_EQ(read->tokenId, config.tokenId);
        EXPECT_EQ(read->darkMode, config.darkMode);
        ASSERT_EQ(ostrel_test::text(writer.serialize(*read)), ostrel_test::text(bytes));
    }
}

// A name the writer quotes and escapes can grow past the 1024 characters the reader takes in a simple key
// ("name: value"): 600 quotes are written as 1,202 characters. Every writer gives such names back all the same.
TEST_F(RoundTripTest, NamesThatGrowPastTheSimpleKeyLimitComeBack) {
    std::string spaces; // no-break spaces, two bytes each, each written as four characters
    for (int i = 0; i < 300; ++i) {
        spaces += "\xC2\xA0";
    }
    // The other lengths pass the limit too. In quotes with each backslash doubled, 511 of them and
    // an x take 2 * 511 + 1 + 2 = 1,025 characters, one too many. The letter a with 300 no-break
    // spaces takes 1 + 4 * 300 + 2 = 1,203. The 1,100 letters are too long without any escape.
    const std::string names[] = {std::string(600, '"'), std::string(511, '\\') + "x", "a" + spaces,
                                 std::string(1100, 'n')};
    // Works on the base types, so one check serves all five kinds; the caller passes the
    // comparison that fits its kind. It returns an AssertionResult so that each way to fail has
    // its own message: an exception, no document, other content, or other bytes on the second
    // writing. Catching the exception lets the remaining kinds and names still be tried.
    const auto comesBack = [](ResourceSerializer& writer, ResourceParser& reader, const Resource& document,
                              const std::function<bool(const Resource&)>& same) {
        const std::vector<char> bytes = writer.serialize(document);
        std::unique_ptr<Resource> read;
        try {
            read = ostrel_test::parseBytes(reader, ostrel_test::text(bytes));
        } catch (const std::exception& error) {
            return testing::AssertionFailure() << "not read back: " << error.what();
        }
        if (read == nullptr) {
            // Cut to 300 bytes, as the documents here run past a thousand.
            return testing::AssertionFailure() << "not read back:\n" << ostrel_test::text(bytes).substr(0, 300);
        }
        if (!same(*read)) {
            return testing::AssertionFailure() << "read back as another document";
        }
        if (writer.serialize(*read) != bytes) {
            return testing::AssertionFailure() << "written again to other bytes";
        }
        return testing::AssertionSuccess();
    };
    StudioCircuitSerializer circuitWriter;
    StudioCircuitParser circuitReader{&circuitFactory};
    StudioMonitorSerializer monitorWriter;
    StudioMonitorParser monitorReader{&monitorFactory};
    StudioConfigurationSerializer configurationWriter;
    StudioConfigurationParser configurationReader;
    StudioLogSetupSerializer logSetupWriter;
    StudioLogSetupParser logSetupReader;
    ApplicationConfigSerializer settingsWriter;
    ApplicationConfigParser settingsReader;
    for (const std::string& name : names) {
        SCOPED_TRACE(name.substr(0, 20) + "... (" + std::to_string(name.size()) + " bytes)");
        Circuit circuit;
        // createItem() also takes a number, as in fill(). The explicit std::string selects the
        // call by type name.
        DesignItem resistor = *circuitFactory.createItem(std::string("Resistor"));
        resistor.attributes["Name"] = "R1";
        // The long text is the key of the attribute, not its value, because the limit applies to
        // keys.
        resistor.attributes[name] = "4.7k";
        // Attributes are compared whole, so the circuit carries the text form of its orientation
        // before it is written, just as in fill().
        resistor.attributes["orient"] = ostrel::design_file::formatOrientation(resistor.orientation);
        circuit.items["R1"] = resistor;
        EXPECT_TRUE(comesBack(circuitWriter, circuitReader, circuit, [&](const Resource& read) {
            // The cast relies on the reader giving back the kind its writer wrote, so a writer and
            // a reader passed together must belong to the same kind.
            return stored(static_cast<const Circuit&>(read)) == stored(circuit);
        }));
        Monitor monitor;
        DesignItem plot = *monitorFactory.createItem(std::string("Plot"));
        plot.attributes["Name"] = "P1";
        plot.attributes[name] = "2";
        plot.attributes["orient"] = ostrel::design_file::formatOrientation(plot.orientation);
        monitor.items["P1"] = plot;
        EXPECT_TRUE(comesBack(monitorWriter, monitorReader, monitor, [&](const Resource& read) {
            return stored(static_cast<const Monitor&>(read)) == stored(monitor);
        }));
        Configuration configuration;
        // The ordinary second entry would show if a long key damaged what stands next to it.
        configuration.signals = {{name, "2.5"}, {"Gain", "1"}};
        EXPECT_TRUE(comesBack(configurationWriter, configurationReader, configuration, [&](const Resource& read) {
            return static_cast<const Configuration&>(read).signals == configuration.signals;
        }));
        LogSetup logSetup;
        logSetup.signals = {{name, "1"}, {"Gain", "0"}};
        EXPECT_TRUE(comesBack(logSetupWriter, logSetupReader, logSetup, [&](const Resource& read) {
            return static_cast<const LogSetup&>(read).signals == logSetup.signals;
        }));
        ApplicationConfig settings;
        // Uses the long text once as key and once as value, so both places are covered.
        settings.deviceNames = {{name, "bench"}, {"SIM00001", name}};
        EXPECT_TRUE(comesBack(settingsWriter, settingsReader, settings, [&](const Resource& read) {
            return static_cast<const ApplicationConfig&>(read).deviceNames == settings.deviceNames;
        }));
    }
}

// What a file could not give back unchanged is refused with a message: by the writer before anything is written,
// and by the reader when a file holds it.
TEST_F(RoundTripTest, WhatCannotComeBackIsRefused) {
    // Makes a circuit with a single resistor. A case spoils just one of attribute name, attribute
    // value and item name, so the message can be traced to that part.
    auto circuitWith = [this](const std::string& key, const std::string& value, const std::string& name = "R1") {
        Circuit circuit;
        DesignItem item = *circuitFactory.createItem(std::string("Resistor"));
        item.attributes["Name"] = name;
        item.attributes[key] = value;
        circuit.items[name] = item;
        return circuit;
    };
    auto monitorNamed = [this](const std::string& name) {
        Monitor monitor;
        DesignItem item = *monitorFactory.createItem(std::string("Plot"));
        item.attributes["Name"] = name;
        monitor.items[name] = item;
        return monitor;
    };
    auto configurationWith = [](const std::string& name, const std::string& value) {
        Configuration configuration;
        configuration.signals[name] = value;
        return configuration;
    };
    // Fills one unit and one project folder. The case spoils one of the strings and keeps the
    // others plain, so the expected message must come from that one.
    auto settingsWith = [](const std::string& serial, const std::string& name, const std::string& project) {
        ApplicationConfig config;
        config.deviceNames[serial] = name;
        config.projects.push_back(project);
        return config;
    };
    StudioCircuitSerializer circuitWriter;
    StudioMonitorSerializer monitorWriter;
    StudioConfigurationSerializer configurationWriter;
    ApplicationConfigSerializer settingsWriter;
    struct Refusal {
        const char* what;
        // A function rather than the bytes, so that the document is written inside the try block
        // below and not while the table is being set up.
        std::function<std::vector<char>()> write;
        // Text the error must contain. The two widget cases give just its end, which leaves open
        // how the name itself is printed.
        const char* message;
    };
    const std::string controls300(300, '\x01');
    // The expected messages print such bytes as \x and two hex digits: a line break in "k"
    // followed by it appears as k\x0A. Names are held to more than values: they are refused for
    // control characters too, while the values here are refused for invalid UTF-8.
    const std::vector<Refusal> refusals = {
        {"attribute value not UTF-8", [&] { return circuitWriter.serialize(circuitWith("R", "1\xff")); },
         "The attribute value \"1\\xFF\" is not valid UTF-8."},
        {"attribute name with a line break", [&] { return circuitWriter.serialize(circuitWith("k\n", "1")); },
         "The attribute name \"k\\x0A\" holds a control character or invalid UTF-8."},
        {"item name with a tab", [&] { return circuitWriter.serialize(circuitWith("R", "1", "R\t1")); },
         "The item name \"R\\x091\" holds a control character or invalid UTF-8."},
        {"widget name of 300 control characters", [&] { return monitorWriter.serialize(monitorNamed(controls300)); },
         "holds a control character or invalid UTF-8."},
        {"widget name with a noncharacter", [&] { return monitorWriter.serialize(monitorNamed("a\xEF\xBF\xBF")); },
         "holds a control character or invalid UTF-8."},
        {"signal name with an escape", [&] { return configurationWriter.serialize(configurationWith("\x1b[0m", "1")); },
         "The signal name \"\\x1B[0m\" holds a control character or invalid UTF-8."},
        {"signal value cut inside a character",
         [&] { return configurationWriter.serialize(configurationWith("s", "\xC3")); },
         "The value of a signal \"\\xC3\" is not valid UTF-8."},
        {"unit name with a line break", [&] { return settingsWriter.serialize(settingsWith("S1", "a\nb", "/p")); },
         "The unit name \"a\\x0Ab\" holds a control character or invalid UTF-8."},
        {"project folder not UTF-8", [&] { return settingsWriter.serialize(settingsWith("S1", "n", "/p\xE9")); },
         "The project folder \"/p\\xE9\" is not valid UTF-8."},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        try {
            refusal.write();
            // Reached when the writer returned without throwing, which means that it accepted the
            // content.
            ADD_FAILURE() << "written";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(refusal.message), std::string::npos) << error.what();
        }
    }

    StudioCircuitParser circuitReader{&circuitFactory};
    StudioMonitorParser monitorReader{&monitorFactory};
    StudioConfigurationParser configurationReader;
    ApplicationConfigParser settingsReader;
    // A monitor file that ends inside the attributes of its one widget. The cases append a line
    // indented by six spaces, which makes it one more attribute.
    const std::string widget = "widgets:\n  - type_: Plot\n    x: 0\n    y: 0\n    attributes:\n      orient: 1+0j\n";
    struct Damaged {
        const char* what;
        // Refers to the readers declared above, which must exist for as long as the table does.
        ResourceParser& reader;
        std::string file;
    };
    const std::vector<Damaged> damaged = {
        {"signal name with an escaped line break", configurationReader, "signals:\n  \"a\\nb\": 1\n"},
        {"signal value naming a noncharacter", configurationReader, "signals:\n  a: \"\\uFFFF\"\n"},
        {"widget name of control characters", monitorReader, widget + "      Name: \"\\x01\\x01\"\n"},
        {"attribute name with a tab", monitorReader, widget + "      \"a\\tb\": 1\n"},
        {"attribute value naming a noncharacter", monitorReader, widget + "      v: \"\\uFDD0\"\n"},
        {"unit name with a C1 control", settingsReader, "deviceNames:\n  S1: \"a\\x85\"\n"},
    };
    for (const Damaged& file : damaged) {
        SCOPED_TRACE(file.what);
        const DocumentRead answer = ostrel_test::readBytes(file.reader, file.file);
        EXPECT_FALSE(answer.ok());
        // A refusal must also say why, so that a damaged file is not turned away without a
        // message.
        EXPECT_FALSE(answer.reason().empty());
    }
    // Bytes that are not UTF-8 at all make the file unreadable as a whole.
    for (ResourceParser* reader : std::initializer_list<ResourceParser*>{&circuitReader, &configurationReader}) {
        // Made anew for each reader, so a message logged for the first cannot satisfy the check
        // for the second.
        ostrel_test::LogCapture log;
        EXPECT_EQ(ostrel_test::parseBytes(*reader, "signals:\n  a: \xE9t\xE9\n"), nullptr);
        EXPECT_TRUE(log.contains("[ERROR] Parsing error: line 2, column 6: the file is not valid UTF-8\n"))
            << log.text();
    }
    // The settings are checked through the answer of the read instead of the log, and its reason
    // must name the encoding.
    const DocumentRead settings = ostrel_test::readBytes(settingsReader, "tokenId: \xE9\n");
    EXPECT_TRUE(settings.failed());
    EXPECT_NE(settings.reason().find("not valid UTF-8"), std::string::npos) << settings.reason();
}
