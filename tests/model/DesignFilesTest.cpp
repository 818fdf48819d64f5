/*
 * Fixes the format of circuit and monitor files and the behaviour of their readers and writers:
 * orientation texts, positions, attributes, sizes, refusals and exact output bytes. Text goes to a
 * temporary file and through a parser, which makes its items with a factory backed by a catalogue;
 * the document that comes out is compared field by field or written again by a serializer. Bad
 * content must come back as an answer with a reason and a place, not as an exception. The last
 * tests take the YAML library's emitter as the reference that the writers must match byte for
 * byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/files/designs/DesignFile.h"
#include "model/files/designs/StudioCircuitParser.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/files/designs/StudioMonitorParser.h"
#include "model/files/designs/StudioMonitorSerializer.h"
#include "model/resources/Circuit.h"
#include "model/resources/Monitor.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace df = ostrel::design_file;

namespace {

// Built from the range and not as a C string, so a zero byte in the output would not cut the text
// short.
std::string textOf(const std::vector<char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string goldenPath(const std::string& name) {
    return std::string(OSTREL_TEST_DATA_DIR) + "/designs/" + name;
}

// The test framework makes a new fixture object for each test, so no directory, catalogue or
// parser carries over from one test to another.
class DesignFilesTest : public testing::Test {
protected:
    // Writes the text to a file and reads it back through the reader, as the resource service does.
    DocumentRead readText(ResourceParser& parser, const std::string& text) {
        // Each read overwrites the same file. The stream is closed when the method returns, before
        // a next call can write.
        const auto file = dir / "design.yml";
        ostrel_test::writeFile(file, text);
        std::ifstream stream(file, std::ios::binary);
        return parser.read(stream, text.size());
    }
    std::unique_ptr<Resource> parseText(ResourceParser& parser, const std::string& text) {
        // Keeps the document alone. A test that needs the reason for a refusal goes through
        // refusalOf.
        return readText(parser, text).take();
    }
    std::unique_ptr<Circuit> readCircuit(const std::string& text) {
        // The cast is not checked at run time and relies on circuitParser giving nothing but a
        // Circuit. Releasing and wrapping again hands the ownership on, and a null stays null, so
        // the caller's assertion can still catch a read without a document.
        return std::unique_ptr<Circuit>(static_cast<Circuit*>(parseText(circuitParser, text).release()));
    }
    std::unique_ptr<Monitor> readMonitor(const std::string& text) {
        return std::unique_ptr<Monitor>(static_cast<Monitor*>(parseText(monitorParser, text).release()));
    }

    // Why the reader refused the text; empty when it gave a document.
    std::string refusalOf(ResourceParser& parser, const std::string& text) {
        // Made before the read so that it is in place for what the read logs.
        ostrel_test::LogCapture quiet(ostrel::ERROR + 1);
        const DocumentRead answer = readText(parser, text);
        if (answer.ok()) {
            return std::string();
        }
        // A refusal without a reason gets a text of its own, since an empty result here means that
        // a document was read. A failure is not ok either, so it is reported the same way as a
        // refusal.
        return answer.reason().empty() ? std::string("(no reason)") : answer.reason();
    }

    // The result of createItem is used unchecked, so the kind must be one the catalogue knows. The
    // name goes into the attributes only; the caller has to file the item under the same name,
    // because a reader files it by that attribute.
    DesignItem circuitItem(const std::string& kind, const std::string& name) {
        DesignItem item = *circuitFactory.createItem(kind);
        item.attributes["Name"] = name;
        return item;
    }

    // The order of these members matters: a factory takes the address of its catalogue and a
    // parser that of its factory. Members are built from top to bottom and destroyed in reverse,
    // so what is pointed to is there first and goes last.
    ostrel_test::TempDir dir;
    CircuitItemsSpec circuitCatalogue;
    MonitorItemsSpec monitorCatalogue;
    CircuitItemFactory circuitFactory{&circuitCatalogue};
    MonitorItemFactory monitorFactory{&monitorCatalogue};
    StudioCircuitParser circuitParser{&circuitFactory};
    StudioMonitorParser monitorParser{&monitorFactory};
    StudioCircuitSerializer circuitWriter;
    StudioMonitorSerializer monitorWriter;
};

} // namespace

TEST(DesignFileOrientation, WrittenWithSixDecimals) {
    EXPECT_EQ(df::formatOrientation({1, 0}), "1.000000+0.000000j");
    EXPECT_EQ(df::formatOrientation({0, 1}), "0.000000+1.000000j");
    EXPECT_EQ(df::formatOrientation({-1, 0}), "-1.000000+0.000000j");
    // The plus is written whatever the sign of the second number, which brings its own minus,
    // hence "+-". The reader has to accept that form.
    EXPECT_EQ(df::formatOrientation({0, -1}), "0.000000+-1.000000j");
    // The sign of a negative zero is written too, so the text differs from that of a plain zero
    // although the two compare equal.
    EXPECT_EQ(df::formatOrientation({-0.0, -1}), "-0.000000+-1.000000j");
    // Rounded to the sixth decimal and not cut off: 0.70710678 goes up to 0.707107, while
    // 0.12345649 goes down to 0.123456.
    EXPECT_EQ(df::formatOrientation({0.70710678, 0.12345649}), "0.707107+0.123456j");
    const double huge = std::numeric_limits<double>::max();
    // The largest double has 309 digits before the point. With 1 for the minus, 7 for ".000000"
    // and 10 for "+0.000000j" the text is 327 characters long, so a short buffer of fixed size
    // would not hold it.
    EXPECT_EQ(df::formatOrientation({-huge, 0}).size(), 309 + 1 + 7 + 10);
}

TEST(DesignFileOrientation, ReadFromTheFirstNumberPairInTheText) {
    struct Case {
        std::string text;
        std::complex<double> value;
    };
    // A pair is a number, a plus, a number and a small j with nothing between them; a number is an
    // optional minus, digits and perhaps a point with more digits. In "x1.5.5+2jy" a match from
    // the 1 stops at the second point, so the one that fits starts at the first 5 and gives 5.5
    // and 2.
    const std::vector<Case> good = {
        {"1.000000+0.000000j", {1, 0}},
        {"0.000000+-1.000000j", {0, -1}},
        {"-1.000000+0.000000j", {-1, 0}},
        {"1+0j", {1, 0}},
        {"  0+1j  ", {0, 1}},
        {"(0.5+0.25j)", {0.5, 0.25}},
        {"x1.5.5+2jy", {5.5, 2}},  // the match starts where the pattern first fits
        {"1+2+3j", {2, 3}},        // 1+2 is not followed by j
        {"1.+2j 3+4j", {3, 4}},    // a point needs digits behind it
        {"--1+1j", {-1, 1}},       // one minus belongs to the number
        {"1+2j3+4j", {1, 2}},      // the first pair wins
        {"007+-0.50j", {7, -0.5}}, // leading zeros
        {"1+2.5jjj", {1, 2.5}},    // trailing text ignored
        {"+1+0j", {1, 0}},         // a leading plus is text before the match
        {"1e0+0j", {0, 0}},        // so is everything up to the last digit before the plus
        {"12345678901234567890+0j", {12345678901234567890.0, 0}},
    };
    for (const Case& c : good) {
        EXPECT_EQ(df::parseOrientation(c.text), c.value) << c.text;
    }
    // Each of these misses one part of the pattern: the whole second half, the j, digits before
    // the j, or it has blanks, commas, a capital J or words where the pattern wants something
    // else.
    for (const std::string text : {"90", "", "1 + 0j", "1+0", "1+j", "1,0+0,0j", "j", "1.0+0.0J", "nan+nanj"}) {
        try {
            df::parseOrientation(text);
            // Reached only when the call above did not throw.
            ADD_FAILURE() << "read: " << text;
        } catch (const std::runtime_error& e) {
            // The exact words matter, as they end up in the refusal a user is shown for a damaged
            // file.
            EXPECT_STREQ(e.what(), "Invalid format for complex number.") << text;
        }
    }
    // A part too large for a double is refused rather than read as infinity.
    EXPECT_THROW(df::parseOrientation(std::string(400, '9') + "+0j"), std::runtime_error);
}

TEST(DesignFileOrientation, LongTextsAreScannedWithoutRecursion) {
    // Long runs that nearly match must neither exhaust the stack nor take quadratic time.
    const std::string digits(4 << 20, '7');
    // These are 4194304 digits with no plus after them. A scan that began again at each digit and
    // ran to the end would need about 8.8 million million steps.
    EXPECT_THROW(df::parseOrientation(digits), std::runtime_error);
    std::string pairs;
    for (int i = 0; i < 200000; ++i) {
        // Each piece has everything but the j, so the scan comes close to a match 200000 times and
        // has to go on each time.
        pairs += "1.5+2.5 ";
    }
    EXPECT_THROW(df::parseOrientation(pairs), std::runtime_error);
    // The one true pair stands at the very end, so a scan that gave up early or limited its tries
    // would miss it.
    EXPECT_EQ(df::parseOrientation(pairs + "3+4j"), std::complex<double>(3, 4));
}

TEST_F(DesignFilesTest, EmptyDocumentsHaveTheirExactBytes) {
    // An empty list stands as [] on its own indented line, and the file ends without a line break.
    // Only circuits have the is_main line, which comes first.
    EXPECT_EQ(textOf(circuitWriter.serialize()), "is_main: false\nwidgets:\n  []");
    EXPECT_EQ(textOf(monitorWriter.serialize()), "widgets:\n  []");
    // Writing without a document must give the same bytes as writing a default one, so the two
    // ways cannot drift apart.
    EXPECT_EQ(circuitWriter.serialize(), circuitWriter.serialize(Circuit()));
    EXPECT_EQ(monitorWriter.serialize(), monitorWriter.serialize(Monitor()));
}

TEST_F(DesignFilesTest, GoldenFilesRoundTripByteForByte) {
    for (const char* name : {"circuit_mixed.yml", "circuit_empty.yml", "circuit_strings.yml"}) {
        const std::string golden = ostrel_test::readFile(goldenPath(name));
        // Empty text is itself a valid document to these readers, so an empty golden has to be
        // stopped here.
        ASSERT_FALSE(golden.empty()) << name;
        const auto circuit = readCircuit(golden);
        ASSERT_NE(circuit, nullptr) << name;
        // This holds only for goldens in the writer's own form, with its order, quoting and number
        // format. A file edited by hand may read well and still not come back byte for byte.
        EXPECT_EQ(textOf(circuitWriter.serialize(*circuit)), golden) << name;
    }
    for (const char* name : {"monitor_dashboard.yml", "monitor_empty.yml"}) {
        const std::string golden = ostrel_test::readFile(goldenPath(name));
        ASSERT_FALSE(golden.empty()) << name;
        const auto monitor = readMonitor(golden);
        ASSERT_NE(monitor, nullptr) << name;
        EXPECT_EQ(textOf(monitorWriter.serialize(*monitor)), golden) << name;
    }
}

TEST_F(DesignFilesTest, GoldenCircuitReadsAsExpected) {
    const auto circuit = readCircuit(ostrel_test::readFile(goldenPath("circuit_mixed.yml")));
    ASSERT_NE(circuit, nullptr);
    EXPECT_TRUE(circuit->is_main);
    ASSERT_EQ(circuit->items.size(), 5u);

    const DesignItem& resistor = circuit->items.at("R1");
    // A resistor is not fitted to its instance, so its whole spec must equal the catalogue's.
    EXPECT_EQ(resistor.spec, circuitCatalogue.specs[CircuitItemsSpec::Resistor]);
    EXPECT_EQ(resistor.x, 120.0);
    EXPECT_EQ(resistor.y, -40.0);
    EXPECT_EQ(resistor.orientation, std::complex<double>(0, 1));
    EXPECT_EQ(resistor.attributes.at("Resistance"), "4.7k");
    // The orientation is kept twice: parsed into its own field, checked above, and as text among
    // the attributes.
    EXPECT_EQ(resistor.attributes.at("orient"), "0.000000+1.000000j");

    // Fitted to the instance on reading: the wire from its length, the sheet against an empty project.
    const DesignItem& wire = circuit->items.at("W1");
    EXPECT_EQ(wire.x, 0.1);
    EXPECT_EQ(wire.spec.width, 30.0);
    ASSERT_EQ(wire.spec.pads.size(), 2u);
    // The first pad lies half the width to the left: -30 / 2 = -15.
    EXPECT_EQ(wire.spec.pads[0].x, -15.0);
    EXPECT_EQ(wire.orientation, std::complex<double>(0, -1));
    const DesignItem& sheet = circuit->items.at("S1");
    EXPECT_EQ(sheet.spec.height, 32.0);
    EXPECT_TRUE(sheet.spec.pads.empty());
    // A block is left as its kind makes it: its source is read by whoever fits it in its project, not on reading.
    const DesignItem& block = circuit->items.at("U1");
    // The whole spec is compared with the catalogue's, so any fitting done while reading would
    // show, and so would an error set for a source that cannot be found.
    EXPECT_EQ(block.spec, circuitCatalogue.specs[CircuitItemsSpec::Block]);
    EXPECT_EQ(block.error, "");
}

TEST_F(DesignFilesTest, TheDocumentedExampleReads) {
    const auto circuit = readCircuit("is_main: true\n"
                                     "widgets:\n"
                                     "  - type_: Resistor\n"
                                     "    x: 120\n"
                                     "    y: -40\n"
                                     "    attributes:\n"
                                     "      orient: 0.000000+1.000000j\n"
                                     "      Resistance: 1.0\n"
                                     "      ShowValue: false\n"
                                     "      Name: R1\n");
    ASSERT_NE(circuit, nullptr);
    EXPECT_TRUE(circuit->is_main);
    const DesignItem& r1 = circuit->items.at("R1");
    // The whole map is compared, so an attribute the reader added beyond these four would fail.
    // Values that look like a number or a truth value stay texts: "1.0" and "false".
    EXPECT_EQ(r1.attributes,
              (std::unordered_map<std::string, std::string>{
                  {"orient", "0.000000+1.000000j"}, {"Resistance", "1.0"}, {"ShowValue", "false"}, {"Name", "R1"}}));
}

TEST_F(DesignFilesTest, WrittenCircuitReadsBackTheSame) {
    Circuit circuit;
    circuit.is_main = true;
    struct Placement {
        const char* kind;
        const char* name;
        double x;
        double y;
        std::complex<double> orientation;
    };
    // The numbers are picked to lose something in a careless round trip: 0.1 and 1/3 have no exact
    // binary form, 1e-300 needs an exponent, and -0.0 has a sign that equality does not see. The
    // label at 1e6 and -1e6 lies right on the board's bound, which still reads.
    for (const Placement& p : std::vector<Placement>{{"Resistor", "R1", 0.1, -7.5, {0, -1}},
                                                     {"Capacitor", "C1", 1e-300, -1e-300, {-1, 0}},
                                                     {"Ground", "GND", 1.0 / 3.0, 2e-5, {0, 1}},
                                                     {"Label", "edge", 1e6, -1e6, {1, 0}},
                                                     {"Diode", "D1", -0.0, 123456.789, {1, 0}}}) {
        DesignItem item = circuitItem(p.kind, p.name);
        item.x = p.x;
        item.y = p.y;
        item.orientation = p.orientation;
        item.attributes["orient"] = "stale"; // written once, from the orientation
        // The key must be the item's Name, since the reader files items under that attribute and
        // the lookup below goes by it.
        circuit.items[p.name] = item;
    }
    const std::string text = textOf(circuitWriter.serialize(circuit));
    EXPECT_NE(text.find("orient: 0.000000+-1.000000j"), std::string::npos);
    EXPECT_EQ(text.find("stale"), std::string::npos);

    const auto back = readCircuit(text);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->is_main);
    ASSERT_EQ(back->items.size(), circuit.items.size());
    for (const auto& [name, item] : circuit.items) {
        const DesignItem& read = back->items.at(name);
        SCOPED_TRACE(name);
        EXPECT_EQ(read.spec.typeName, item.spec.typeName);
        EXPECT_EQ(read.x, item.x); // 17 digits keep every double
        // Needed beside the equality above, because -0.0 == 0.0 is true and a lost sign would go
        // unseen.
        EXPECT_EQ(std::signbit(read.x), std::signbit(item.x));
        EXPECT_EQ(read.y, item.y);
        EXPECT_EQ(read.orientation, item.orientation);
        auto expected = item.attributes;
        // The only attribute expected to change: "stale" was replaced on writing by the text of
        // the orientation.
        expected["orient"] = df::formatOrientation(item.orientation);
        EXPECT_EQ(read.attributes, expected);
    }
    // Writing what was read gives the same bytes again.
    EXPECT_EQ(textOf(circuitWriter.serialize(*back)), text);
}

TEST_F(DesignFilesTest, PositionsOffTheBoardAreWrittenAsTheyAreAndRefusedOnReading) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The writer puts down whatever position the item has and leaves the judgement to the reader.
    // So a document with such a position can be saved but not opened again. The 1e300 comes out
    // with 17 digits, as 1.0000000000000001e+300.
    for (const auto& [x, y, written] :
         std::vector<std::tuple<double, double, std::string>>{{nan, 0.0, "x: .nan"},
                                                              {inf, 0.0, "x: .inf"},
                                                              {0.0, -inf, "y: -.inf"},
                                                              {1e300, 0.0, "x: 1.0000000000000001e+300"}}) {
        Circuit circuit;
        DesignItem item = circuitItem("Diode", "D1");
        item.x = x;
        item.y = y;
        circuit.items["D1"] = item;
        const std::string text = textOf(circuitWriter.serialize(circuit));
        EXPECT_NE(text.find(written), std::string::npos) << text;
        // substr(3) drops the key, its colon and the blank, so "x: .nan" leaves ".nan". The
        // refusal must quote the number as it stands in the file.
        EXPECT_NE(refusalOf(circuitParser, text).find("of widget 1 (\"D1\") is " + written.substr(3)),
                  std::string::npos)
            << text;
    }
}

// A position that is not a finite number, or that lies beyond the board's bound, blanks the whole board: the readers
// refuse it, naming the item and where it stands in the file.
TEST_F(DesignFilesTest, PositionsOffTheBoardAreRefusedNamingTheItem) {
    // Lets one table of positions run through both readers, each with two kinds of item that its
    // own catalogue knows.
    struct Reader {
        const char* name;
        ResourceParser& parser;
        const char* firstKind;
        const char* secondKind;
    };
    const std::vector<Reader> readers = {{"circuit", circuitParser, "Ground", "Resistor"},
                                         {"monitor", monitorParser, "AnalogActuator", "Plot"}};
    struct Position {
        const char* written;
        bool onBoard;
    };
    // The bound of one million belongs to the board in both directions: 1000000 and -1e6 are
    // accepted, 1000000.5 is not. Spelling does not matter, as .nan and .NaN are both refused.
    const std::vector<Position> positions = {{"120", true},    {"-0.5", true},       {"1000000", true},
                                             {"-1e6", true},   {"1000000.5", false}, {"-1e7", false},
                                             {"1e300", false}, {"-1e300", false},    {".inf", false},
                                             {"-.inf", false}, {".nan", false},      {".NaN", false}};
    // The first widget is good and the second takes the position under test, so a reader that
    // named the wrong item or always counted from the first would be caught.
    const auto document = [](const Reader& reader, const std::string& x, const std::string& y) {
        return std::string("widgets:\n") + "  - type_: " + reader.firstKind +
               "\n    x: 0\n    y: 0\n    attributes:\n      orient: 1+0j\n      Name: first\n" +
               "  - type_: " + reader.secondKind + "\n    x: " + x + "\n    y: " + y +
               "\n    attributes:\n      orient: 1+0j\n      Name: R9\n";
    };
    for (const Reader& reader : readers) {
        for (const Position& position : positions) {
            for (const bool inX : {true, false}) {
                SCOPED_TRACE(std::string(reader.name) + (inX ? " x: " : " y: ") + position.written);
                const std::string text =
                    inX ? document(reader, position.written, "5") : document(reader, "5", position.written);
                const std::string refusal = refusalOf(reader.parser, text);
                if (position.onBoard) {
                    // An empty text from refusalOf means that a document was read.
                    EXPECT_EQ(refusal, "");
                    continue;
                }
                const std::string key = inX ? "x" : "y";
                // In the file the name comes after the position, so the reader must know the
                // item's attributes before it words this refusal.
                EXPECT_NE(refusal.find("\"" + key + "\" of widget 2 (\"R9\") is " + position.written +
                                       ", which is no position on the board"),
                          std::string::npos)
                    << refusal;
                EXPECT_NE(refusal.find(inX ? "line 9, column 8" : "line 10, column 8"), std::string::npos) << refusal;
            }
        }
    }
    // An item without a name is named by its place alone.
    const std::string unnamed =
        "widgets:\n  - type_: Ground\n    x: .inf\n    y: 0\n    attributes:\n      orient: 1+0j\n";
    EXPECT_NE(refusalOf(circuitParser, unnamed).find("\"x\" of widget 1 is .inf"), std::string::npos);
}

TEST_F(DesignFilesTest, AttributeTextsSurviveWhateverTheyHold) {
    std::vector<std::string> texts = {"",     "null", "~",    "true",  "a: b",     "#x",   " lead", "trail ",
                                      "a\nb", "- x",  "'q'",  "\"d\"", "é ü 漢字", "\x01", "{a}",   "[1]",
                                      "?",    ":",    "a #b", "%x",    "@x",       "`x",   "\t",    "\\",
                                      "1e3",  "0x10", "\r\n", "---",   "...",      "&a",   "*a",    "!tag"};
    // A key too long for the simple form, a zero byte, a final line break.
    texts.insert(texts.end(), {std::string(2000, 'k'), std::string("a\0b", 3), "x\n"});
    // Names, attribute names included, hold no control character.
    std::vector<std::string> names;
    for (const std::string& text : texts) {
        // The length of 5 is needed: without it the text would end at its zero byte, and a name
        // holding a zero would be let through.
        if (text.find_first_of(std::string("\n\r\t\x01\0", 5)) == std::string::npos) {
            names.push_back(text);
        }
    }
    Circuit circuit;
    DesignItem item = circuitItem("Resistor", "R1");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // As values the texts are tried in full, control characters included, under harmless keys
        // k0, k1 and so on.
        item.attributes["k" + std::to_string(i)] = texts[i];
    }
    for (const std::string& name : names) {
        // The ending keeps these keys apart from the item's own attributes, while the text that
        // makes trouble still stands at the front, as in "#x_key". The empty text gives "_key".
        item.attributes[name + "_key"] = name;
    }
    circuit.items["R1"] = item;
    const auto back = readCircuit(textOf(circuitWriter.serialize(circuit)));
    ASSERT_NE(back, nullptr);
    auto expected = item.attributes;
    // The orientation was not touched and is 1+0j; the writer turns it into this text and the
    // reader keeps it among the attributes.
    expected["orient"] = "1.000000+0.000000j";
    EXPECT_EQ(back->items.at("R1").attributes, expected);

    // Item names are written as texts too; the empty name included.
    Monitor monitor;
    for (const std::string& name : names) {
        DesignItem widget = *monitorFactory.createItem(std::string("DigitalMeasurement"));
        widget.attributes["Name"] = name;
        // Name and key are set alike, as the reader files the widget under its Name.
        monitor.items[name] = widget;
    }
    const auto monitorBack = readMonitor(textOf(monitorWriter.serialize(monitor)));
    ASSERT_NE(monitorBack, nullptr);
    // Together with the lookups below, this shows that no two names ran into one on the way and
    // that none was added.
    EXPECT_EQ(monitorBack->items.size(), names.size());
    for (const std::string& name : names) {
        EXPECT_EQ(monitorBack->items.count(name), 1u) << name;
    }
}

TEST_F(DesignFilesTest, ReadingRules) {
    // Empty files are empty documents.
    for (const char* text : {"", "\n", "# only a comment\n", "---\n"}) {
        const auto circuit = readCircuit(text);
        ASSERT_NE(circuit, nullptr) << text;
        EXPECT_FALSE(circuit->is_main);
        EXPECT_TRUE(circuit->items.empty());
        const auto monitor = readMonitor(text);
        ASSERT_NE(monitor, nullptr);
        EXPECT_TRUE(monitor->items.empty());
    }
    // Truth values may be spelled Yes or OFF as well as true and false, a missing is_main means
    // false, and a null under "widgets" counts as no widgets.
    EXPECT_FALSE(readCircuit("widgets: []")->is_main);
    EXPECT_TRUE(readCircuit("is_main: Yes")->is_main);
    EXPECT_FALSE(readCircuit("is_main: OFF\nwidgets: ~")->is_main);

    // Ends right after "attributes:", so each text that uses it must go on with lines indented by
    // six blanks.
    const std::string widget = "  - type_: Ground\n    x: 1\n    y: 2\n    attributes:\n";
    // Two widgets with one name: the later stays.
    auto twice = readCircuit("widgets:\n" + widget + "      orient: 1+0j\n      Name: G\n" +
                             "  - type_: Ground\n    x: 5\n    y: 6\n    attributes:\n      orient: 0+1j\n"
                             "      Name: G\n");
    // Stops the test here if both widgets were kept or none was, before the lookups that need G.
    ASSERT_EQ(twice->items.size(), 1u);
    EXPECT_EQ(twice->items.at("G").x, 5.0);
    EXPECT_EQ(twice->items.at("G").orientation, std::complex<double>(0, 1));

    // No name: held under the empty name, which is added.
    auto unnamed = readCircuit("widgets:\n" + widget + "      orient: 1+0j\n");
    ASSERT_EQ(unnamed->items.count(""), 1u);
    EXPECT_EQ(unnamed->items.at("").attributes.at("Name"), "");

    // orient twice: the orientation from the first, the attribute text from the last.
    auto orientTwice = readCircuit("widgets:\n" + widget + "      orient: 0+1j\n      orient: -1+0j\n      Name: G\n");
    EXPECT_EQ(orientTwice->items.at("G").orientation, std::complex<double>(0, 1));
    // The two fields differ from here on. Writing this item would give 0.000000+1.000000j, since
    // the writer goes by the orientation and not by this text.
    EXPECT_EQ(orientTwice->items.at("G").attributes.at("orient"), "-1+0j");

    // Values that are not texts become empty texts; a key is its text.
    auto shapes = readCircuit("widgets:\n" + widget +
                              "      orient: 1+0j\n      Name: G\n      a: ~\n      b: [1, 2]\n      c: {d: e}\n"
                              "      5: five\n      f:\n");
    const auto& attributes = shapes->items.at("G").attributes;
    EXPECT_EQ(attributes.at("a"), "");
    EXPECT_EQ(attributes.at("b"), "");
    EXPECT_EQ(attributes.at("c"), "");
    EXPECT_EQ(attributes.at("f"), "");
    // The key 5 looks like a number but is kept as the text "5".
    EXPECT_EQ(attributes.at("5"), "five");
    // Fields the file leaves out keep the kind's defaults.
    auto defaults = readCircuit("widgets:\n  - type_: Resistor\n    x: 0\n    y: 0\n    attributes:\n"
                                "      orient: 1+0j\n      Name: R\n");
    EXPECT_EQ(defaults->items.at("R").attributes.at("Resistance"), "1.0");
}

TEST_F(DesignFilesTest, MonitorWidgetsTakeTheirStoredSizeWithinLimits) {
    struct Case {
        const char* dimX;
        const char* dimY;
        double width;
        double height;
    };
    // The plot's kind is 40 x 32, both limited to [12, 100].
    const std::vector<Case> cases = {
        {"50.000000", "60.000000", 50, 60},
        {"100", "12", 100, 12},
        {"101", "11.9", 40, 32},
        {"abc", "", 40, 32},
        {"nan", "-5", 40, 32},
        {"75.5mm", "1e1", 75.5, 32},
    };
    // A size outside the limits is not brought to the nearest one but dropped for the kind's own:
    // 101 gives 40 and 11.9 gives 32. Each side is judged alone, so in the last case the width is
    // 75.5, read from "75.5mm" without its unit, while the height falls back to 32, as 1e1 is
    // below 12.
    for (const Case& c : cases) {
        const auto monitor = readMonitor(std::string("widgets:\n  - type_: Plot\n    x: 0\n    y: 0\n"
                                                     "    attributes:\n      orient: 1+0j\n      Name: P\n"
                                                     "      dim_x: \"") +
                                         c.dimX + "\"\n      dim_y: \"" + c.dimY + "\"\n");
        ASSERT_NE(monitor, nullptr);
        const DesignItem& plot = monitor->items.at("P");
        EXPECT_EQ(plot.spec.width, c.width) << c.dimX;
        EXPECT_EQ(plot.spec.height, c.height) << c.dimY;
        // The text stays as the file had it even when the size was not taken, so "101" remains
        // beside a width of 40.
        EXPECT_EQ(plot.attributes.at("dim_x"), c.dimX);
    }
    // Kinds that cannot be resized keep their size and the attributes as plain texts.
    const auto fixed = readMonitor("widgets:\n  - type_: DigitalMeasurement\n    x: 0\n    y: 0\n"
                                   "    attributes:\n      orient: 1+0j\n      Name: M\n      dim_x: 50\n");
    // The width stays at the kind's 30 although the file asks for 50, a value that a plot would
    // accept.
    EXPECT_EQ(fixed->items.at("M").spec.width, 30.0);
    EXPECT_EQ(fixed->items.at("M").attributes.at("dim_x"), "50");
}

TEST_F(DesignFilesTest, DamagedFilesAreRefusedWithAClearReason) {
    const std::string head = "widgets:\n  - type_: Resistor\n";
    struct Case {
        std::string text;
        std::string message; // a piece of the error's message
    };
    // Each text breaks one rule and leaves the rest in order as far as it goes. A null is treated
    // by its key: under "is_main" it is refused, while under "widgets" it stands for an empty
    // list.
    const std::vector<Case> cases = {
        {head + "    x: 1\n    y: 2\n    attributes:\n      orient: 90\n", "Invalid format for complex number."},
        {head + "    x: 1\n    y: 2\n    attributes:\n      Name: R\n", "has no \"orient\""},
        {head + "    x: 1\n    y: 2\n", "has no \"attributes\""},
        {head + "    y: 2\n    attributes:\n      orient: 1+0j\n", "has no \"x\""},
        {head + "    x: 1\n    attributes:\n      orient: 1+0j\n", "has no \"y\""},
        {"widgets:\n  - x: 1\n    y: 2\n    attributes:\n      orient: 1+0j\n", "has no \"type_\""},
        {head + "    x: one\n    y: 2\n    attributes:\n      orient: 1+0j\n", "\"x\" of widget 1 is not a number"},
        {head + "    x: 1\n    y: [2]\n    attributes:\n      orient: 1+0j\n", "\"y\" of widget 1 is not a number"},
        {head + "    x: 1\n    y: 2\n    attributes: plain\n", "\"attributes\" of widget 1 is not a mapping"},
        {head + "    x: 1\n    y: 2\n    attributes:\n      orient: [1, 0]\n", ""},
        {"widgets:\n  - type_: Flux\n    x: 1\n    y: 2\n    attributes:\n      orient: 1+0j\n",
         "unknown item type \"Flux\""},
        {"widgets:\n  - type_: [Resistor]\n", ""},
        {"widgets:\n  - just text\n", "widget 1 is not a mapping"},
        {"widgets:\n  -\n", "widget 1 is not a mapping"},
        {"widgets: text\n", "\"widgets\" is not a list"},
        {"widgets: {a: b}\n", "\"widgets\" is not a list"},
        {"- a\n- b\n", "top level"},
        {"just a scalar\n", "top level"},
        {"is_main: maybe\n", "\"is_main\" is neither true nor false"},
        {"is_main:\n", "\"is_main\" is neither true nor false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string refusal = refusalOf(circuitParser, c.text);
        EXPECT_NE(refusal, "") << "read without error";
        // A case with an empty message passes here with any reason, since find of an empty text
        // gives 0. For those only the check above counts, that the read was refused at all.
        EXPECT_NE(refusal.find(c.message), std::string::npos) << refusal;
    }
    // The second widget's error names it and its line.
    const std::string refusal =
        refusalOf(monitorParser, "widgets:\n  - type_: Plot\n    x: 0\n    y: 0\n    attributes: {orient: 1+0j}\n"
                                 "  - type_: Plot\n    x: 0\n");
    EXPECT_NE(refusal.find("line 6"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("widget 2 has no \"y\""), std::string::npos) << refusal;
}

TEST_F(DesignFilesTest, TheResourceServiceReportsDamagedFilesAndKeepsNoDocument) {
    ResourceRepository repository;
    ResourceService service(repository);
    const std::string path = (dir / "broken.yml").string();

    ostrel_test::writeFile(path,
                           "widgets:\n  - type_: Ground\n    x: 1\n    y: 2\n    attributes:\n      orient: 90\n");
    // Content the reader cannot turn into a document is refused as broken syntax is, with its reason and place.
    {
        // Each load has its own block and capture, so the second check cannot be met by lines from
        // the first load.
        ostrel_test::LogCapture log;
        const auto handle = service.load(circuitParser, path);
        // A refused file still gives a handle. The caller has to look at its resource, which is
        // null, and finds the reason in its refusal.
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->resource, nullptr);
        EXPECT_EQ(handle->refusal, "line 6, column 15: Invalid format for complex number.");
        EXPECT_TRUE(log.contains("The file " + path + " was not read: " + handle->refusal + "\n")) << log.text();
    }
    // The same path now holds other text, so this load must go to the file and not answer with the
    // earlier refusal.
    ostrel_test::writeFile(path, "widgets: [\n");
    {
        ostrel_test::LogCapture log;
        const auto handle = service.load(monitorParser, path);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->resource, nullptr);
        // The list is never closed, which shows only when the text runs out, at the start of the
        // line after it.
        EXPECT_EQ(handle->refusal, "line 2, column 1: end of sequence flow not found");
        EXPECT_TRUE(log.contains("Parsing error: " + handle->refusal)) << log.text();
    }
}

TEST_F(DesignFilesTest, AFailedStreamIsReadFromItsStart) {
    ostrel_test::writeFile(dir / "c.yml", "is_main: true\n");
    std::ifstream stream(dir / "c.yml", std::ios::binary);
    // These iterators take characters straight from the buffer and set no flag on the stream, so
    // it is at its end but still good; the next read makes it fail.
    std::string drained((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    stream.get(); // fail bit set at the end
    ASSERT_TRUE(stream.fail());
    ostrel_test::LogCapture log;
    const auto circuit = circuitParser.read(stream, 0).take();
    ASSERT_NE(circuit, nullptr);
    // A document starts with is_main false, so true proves that the content was read from the
    // beginning and not from the drained end.
    EXPECT_TRUE(static_cast<Circuit&>(*circuit).is_main);
    EXPECT_TRUE(log.contains("Error with stream state before parsing.")) << log.text();
}

TEST_F(DesignFilesTest, TruncatedAndCorruptedFilesNeverEscapeTheContract) {
    // Every outcome is an answer: a document, a logged refusal or a failure; nothing may escape.
    ostrel_test::LogCapture quiet(ostrel::ERROR + 1);
    const std::string golden = ostrel_test::readFile(goldenPath("circuit_mixed.yml"));
    // Only an escaping exception counts as a fault here; the answer itself is thrown away, as
    // damaged text may still happen to read.
    const auto attempt = [&](ResourceParser& parser, const std::string& text) {
        EXPECT_NO_THROW(static_cast<void>(readText(parser, text)));
    };
    for (std::size_t length = 0; length < golden.size(); ++length) {
        // The same cut text goes through both readers, so the monitor's also meets a file written
        // for the other format. The full length is left out, as the round trip above covers it.
        attempt(circuitParser, golden.substr(0, length));
        attempt(monitorParser, golden.substr(0, length));
    }
    // The standard fixes the sequence of this generator for a given seed, so a round that fails
    // can be run again. Plain remainders keep that true, while the library's distributions may
    // differ from one platform to another.
    std::mt19937 random(20261212);
    for (int round = 0; round < 600; ++round) {
        std::string damaged = golden;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            // Draws a place and a byte for one to four changes. The golden must not be empty,
            // since its size is the divisor.
            damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        }
        attempt(circuitParser, damaged);
    }
    // Deep nesting is refused by the YAML library rather than overflowing the stack.
    attempt(circuitParser, "widgets: " + std::string(100000, '[') + std::string(100000, ']'));
    attempt(circuitParser, std::string(100000, '-') + " x");
    SUCCEED();
}

namespace {

// What the YAML emitter writes for a design file: the writers must give these bytes exactly.
std::string emitted(const Design& design, const bool* isMain) {
    // Follows the order of a file: the mapping is opened, is_main comes first if there is one,
    // then the items, then the mapping is closed.
    YAML::Emitter out;
    out << YAML::BeginMap;
    // A null pointer stands for a monitor, whose files have no such key. The pointer keeps that
    // case apart from a circuit with false.
    if (isMain != nullptr) {
        out << YAML::Key << "is_main" << YAML::Value << *isMain;
    }
    // Has to be called inside an open mapping, as it writes the "widgets" key together with the
    // list.
    df::writeItems(out, design);
    out << YAML::EndMap;
    // The size is passed along so that the text is not taken to end at a zero byte.
    return std::string(out.c_str(), out.size());
}

// The emitter's text for a mapping of the text to itself.
std::string emittedPair(const std::string& text) {
    YAML::Emitter out;
    // The text serves as key and as value at once, so one comparison covers both places where a
    // text may need quotes.
    out << YAML::BeginMap << YAML::Key << text << YAML::Value << text << YAML::EndMap;
    return std::string(out.c_str(), out.size());
}

} // namespace

TEST(DesignFileWriting, TextsTakenAsPlainAreWrittenPlainByTheEmitter) {
    std::vector<std::string> texts = {"R1",
                                      "4.7k",
                                      "1.0",
                                      "-1.000000+0.000000j",
                                      "a b",
                                      "blocks/adder.v",
                                      "_x",
                                      "-",
                                      "- x",
                                      "-5",
                                      "--",
                                      "---",
                                      ".5",
                                      "...",
                                      "+1",
                                      "/x",
                                      "x ",
                                      " x",
                                      "null",
                                      "Null",
                                      "NULL",
                                      "nulls",
                                      "~",
                                      "true",
                                      "a  b",
                                      "0x10",
                                      "1e+20",
                                      "-.inf",
                                      "",
                                      "k_",
                                      "a-b+c/d",
                                      "a.b.c",
                                      "Wire12",
                                      std::string(256, 'k'),
                                      std::string(257, 'k')};
    // Every short text over a small alphabet of the characters that decide.
    const std::string alphabet = "a-. /+_1:#";
    std::vector<std::string> generated = {""};
    // Each pass adds each of the 10 characters to each text of the pass before: 10, then 100, then
    // 1000, so 1110 texts in all.
    for (int length = 1; length <= 3; ++length) {
        std::vector<std::string> longer;
        for (const std::string& stem : generated) {
            for (const char c : alphabet) {
                longer.push_back(stem + c);
            }
        }
        // The copies go into the list before the move below empties the vector.
        texts.insert(texts.end(), longer.begin(), longer.end());
        generated = std::move(longer);
    }
    std::size_t plain = 0;
    for (const std::string& text : texts) {
        // The check goes one way: a text taken as plain must leave the emitter without quotes, as
        // in "R1: R1". Nothing is asked of the texts it declines.
        if (df::writtenPlain(text)) {
            ++plain;
            EXPECT_EQ(emittedPair(text), text + ": " + text) << '"' << text << '"';
        }
    }
    // Most names and values take the direct way.
    for (const char* text : {"R1", "4.7k", "-1.000000+0.000000j", "a b", "blocks/adder.v", "W-1", "true"}) {
        EXPECT_TRUE(df::writtenPlain(text)) << text;
    }
    // Guards the loop above, which would pass without checking anything if no text were taken as
    // plain.
    EXPECT_GT(plain, 100u);
}

TEST_F(DesignFilesTest, WritersGiveTheEmittersBytes) {
    const double inf = std::numeric_limits<double>::infinity();
    // These lie where number formats tend to change: around 1e15 to 1e17, at the smallest double,
    // 4.9e-324, and at the infinities and nan. 9007199254740993 is one above 2^53 and has no exact
    // double, so it is stored as 9007199254740992.
    const std::vector<double> numbers = {0.0,
                                         -0.0,
                                         120.0,
                                         -40.0,
                                         0.1,
                                         -1.0 / 3.0,
                                         1e-5,
                                         1e20,
                                         1e300,
                                         -1e-300,
                                         4.9e-324,
                                         123456789.0,
                                         999999999999999.0,
                                         1e15,
                                         -1e15,
                                         1e16,
                                         1e17,
                                         9007199254740993.0,
                                         -2.5,
                                         0.5,
                                         inf,
                                         -inf,
                                         std::numeric_limits<double>::quiet_NaN()};
    const std::vector<std::string> odd = {"",
                                          "null",
                                          "~",
                                          "a: b",
                                          "#x",
                                          " lead",
                                          "trail ",
                                          "a\nb",
                                          "- x",
                                          "'q'",
                                          "é ü",
                                          "{a}",
                                          "[1]",
                                          "a #b",
                                          "%x",
                                          "&a",
                                          "*a",
                                          "!tag",
                                          "\t",
                                          "x\n",
                                          "---",
                                          "...",
                                          std::string(2000, 'k')};
    const std::vector<std::complex<double>> turns = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {-0.0, -1}};
    // The fixed seed makes the same items on each run.
    std::mt19937 random(7);
    Circuit circuit;
    Monitor monitor;
    for (int k = 0; k < 120; ++k) {
        DesignItem item = circuitItem(k % 3 == 0   ? "Resistor"
                                      : k % 3 == 1 ? "Wire"
                                                   : "Capacitor",
                                      "P" + std::to_string(k));
        // x goes through the list in turn, so the 120 items use each of its 23 numbers at least
        // five times, while y is drawn at random. Positions beyond the board are fine here, as
        // nothing is read back.
        item.x = numbers[static_cast<std::size_t>(k) % numbers.size()];
        item.y = numbers[random() % numbers.size()];
        item.orientation = turns[random() % turns.size()];
        if (k % 4 == 0) {
            // Among plain items, some with a text the emitter quotes, as a value or as a key.
            const std::string& text = odd[random() % odd.size()];
            // Of the items with an odd text, those numbered 0, 8, 16 and so on take it as a value,
            // and 4, 12, 20 and so on as part of a key. Texts with a line break or a tab are never
            // used as keys and fall back to being a value.
            const bool asKey = k % 8 != 0 && text.find_first_of("\n\t") == std::string::npos;
            item.attributes[asKey ? text + "_key" : "Label"] = text;
        }
        if (k % 5 == 0) {
            // Both ways of writing must leave this text out and give the orientation instead.
            item.attributes["orient"] = "stale";
        }
        circuit.items[item.attributes["Name"]] = item;
        // The monitor gets the circuit's kinds as well. That works because the writers go by the
        // items alone and are given no catalogue.
        monitor.items[item.attributes["Name"]] = item;
    }
    // Names that need quotes themselves, in the sorted order's middle.
    DesignItem quoted = circuitItem("Ground", "P5 #x");
    // A blank sorts before the digits, so this name falls after P5 and before P50, with plain
    // items on both sides.
    circuit.items["P5 #x"] = quoted;
    monitor.items["P5 #x"] = quoted;

    for (const bool isMain : {false, true}) {
        circuit.is_main = isMain;
        EXPECT_EQ(textOf(circuitWriter.serialize(circuit)), emitted(circuit, &isMain));
        Circuit empty;
        empty.is_main = isMain;
        // With no items the list takes its other form, [], which has to match as well.
        EXPECT_EQ(textOf(circuitWriter.serialize(empty)), emitted(empty, &isMain));
    }
    EXPECT_EQ(textOf(monitorWriter.serialize(monitor)), emitted(monitor, nullptr));
    Circuit single;
    // Here the item that needs quotes is the only one, so it has to come out right with no plain
    // item written before or after it.
    single.items["P5 #x"] = quoted;
    const bool isMain = false;
    EXPECT_EQ(textOf(circuitWriter.serialize(single)), emitted(single, &isMain));
}
