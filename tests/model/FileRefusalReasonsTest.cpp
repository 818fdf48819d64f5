// A refused circuit, monitor, configuration or log-setup file says why: the reason reaches whoever reads the file for
// the user, and the log, with the line and column of the fault.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <yaml-cpp/exceptions.h>

#include "FileTestHelpers.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/files/designs/StudioCircuitParser.h"
#include "model/files/designs/StudioMonitorParser.h"
#include "model/files/signalmaps/StudioConfigurationParser.h"
#include "model/files/signalmaps/StudioLogSetupParser.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

// Feeds damaged and sound bytes to four file readers and compares the exact answer: a damaged file
// must give no document, a reason with its position and that same reason in the log, a sound one a
// document and neither of the others. The fixture's read method carries a case from bytes to a
// real file, through the parser under log capture, into an Outcome that the tests compare field by
// field. GoogleTest builds a new fixture for each test, so the parsers and the folder are shared
// by the cases of one test but not between tests.
class FileRefusalReasonsTest : public testing::Test {
protected:
    // What one read gave, copied out of the answer and the log capture so that it can be checked
    // after both are gone.
    struct Outcome {
        bool document = false;
        // Holds the reason alone, without the log's level and prefix; expected to be empty when a
        // document was given.
        std::string refusal;
        std::vector<std::string> log;
    };

    // Reads the bytes as the studio reads a file it opens for the user.
    Outcome read(ResourceParser& parser, const std::string& bytes) {
        // Each call reuses the one name, so a case replaces the file of the case before it.
        ostrel_test::writeFile(dir / "file.yml", bytes);
        // Binary mode keeps the stream's bytes equal to the string's, so the size passed to the
        // parser and the expected columns hold on platforms that translate line ends.
        std::ifstream stream(dir / "file.yml", std::ios::binary);
        // The capture has to exist before the parser runs, or the lines logged during the read
        // would be missed.
        ostrel_test::LogCapture log;
        Outcome outcome;
        const DocumentRead answer = parser.read(stream, bytes.size());
        outcome.document = answer.ok();
        outcome.refusal = answer.reason();
        // The time of day is cut off here, since with it no log line could be compared for
        // equality.
        outcome.log = ostrel_test::logLines(log);
        return outcome;
    }

    ostrel_test::TempDir dir;
    // Declaration order matters from here to the parsers: factories take the address of a
    // catalogue and parsers that of a factory, so each must be built after, and destroyed before,
    // what it points to.
    CircuitItemsSpec circuitCatalogue;
    MonitorItemsSpec monitorCatalogue;
    CircuitItemFactory circuitFactory{&circuitCatalogue};
    MonitorItemFactory monitorFactory{&monitorCatalogue};
    StudioCircuitParser circuit{&circuitFactory};
    StudioMonitorParser monitor{&monitorFactory};
    StudioConfigurationParser configuration;
    StudioLogSetupParser logSetup;
};

const std::string kGround = "widgets:\n  - type_: Ground\n    x: 1\n    y: 2\n    attributes:\n      orient: 1+0j\n";
const std::string kPlot = "widgets:\n  - type_: Plot\n    x: 1\n    y: 2\n    attributes:\n      orient: 1+0j\n";

} // namespace

TEST_F(FileRefusalReasonsTest, DamagedFilesSayWhyAndWhere) {
    struct Case {
        const char* what;
        // A reference to the fixture's parser, so the cases for one kind of file run through the
        // same object in turn.
        ResourceParser& parser;
        std::string bytes;
        std::string reason; // the refusal, "line L, column C: " and what is wrong
        std::string logged; // the log line's start
    };
    // Expected for bytes refused before their meaning is looked at: broken YAML, invalid UTF-8,
    // and anchors or aliases.
    const std::string syntax = "[ERROR] Parsing error: ";
    // Expected where the YAML itself is well formed but a key, type or value does not fit the kind
    // of file.
    const std::string content = "[ERROR] Invalid content: ";
    const std::vector<Case> cases = {
        {"circuit, broken YAML", circuit, "widgets:\n  - type_: Ground\n    x: [1\n",
         "line 4, column 1: end of sequence flow not found", syntax},
        {"circuit, a position of the wrong type", circuit,
         "widgets:\n  - type_: Ground\n    x: one\n    y: 2\n    attributes:\n      orient: 1+0j\n",
         "line 3, column 8: \"x\" of widget 1 is not a number", content},
        {"circuit, a bad orientation", circuit,
         "widgets:\n  - type_: Ground\n    x: 1\n    y: 2\n    attributes:\n      orient: 90\n",
         "line 6, column 15: Invalid format for complex number.", content},
        {"circuit, an item off the board", circuit,
         "widgets:\n  - type_: Ground\n    x: .inf\n    y: 2\n    attributes:\n      orient: 1+0j\n      Name: G1\n",
         "line 3, column 8: \"x\" of widget 1 (\"G1\") is .inf, which is no position on the board: a coordinate is a "
         "number from -1000000 to 1000000",
         content},
        {"circuit, a missing key", circuit, "widgets:\n  - type_: Ground\n    x: 1\n    y: 2\n",
         "line 2, column 5: widget 1 has no \"attributes\"", content},
        {"circuit, an unknown kind", circuit, "widgets:\n  - type_: Flux\n",
         "line 2, column 12: unknown item type \"Flux\"", content},
        {"circuit, not UTF-8", circuit, "is_main: true\nwidgets:\n  - type_: Gr\xE9und\n",
         "line 3, column 14: the file is not valid UTF-8", syntax},
        {"circuit, an alias", circuit, "a: &x 1\nb: *x\n", "line 1, column 4: anchors and aliases are not accepted",
         syntax},
        {"circuit, is_main not a truth value", circuit, "is_main: perhaps\n",
         "line 1, column 10: \"is_main\" is neither true nor false", content},
        {"monitor, broken YAML", monitor, kPlot + "      Name: {a\n", "line 8, column 1: end of map flow not found",
         syntax},
        {"monitor, widgets not a list", monitor, "widgets: 5\n", "line 1, column 10: \"widgets\" is not a list",
         content},
        {"monitor, a position of the wrong type", monitor,
         "widgets:\n  - type_: Plot\n    x: 1\n    y: [2]\n    attributes:\n      orient: 1+0j\n",
         "line 4, column 8: \"y\" of widget 1 is not a number", content},
        {"monitor, a plot's time span longer than a plot holds", monitor,
         kPlot + "      Name: P1\n      TimeSpan: 1e300\n",
         "line 8, column 17: \"TimeSpan\" of widget 1 (\"P1\") is 1e300, which a plot cannot hold: a time span is at "
         "most 100 s",
         content},
        {"monitor, a plot's time span that is no number", monitor, kPlot + "      TimeSpan: nan\n",
         "line 7, column 17: \"TimeSpan\" of widget 1 is nan, which a plot cannot hold: a time span is at most 100 s",
         content},
        {"monitor, not UTF-8", monitor, kPlot + "      Name: \xFF\n", "line 7, column 13: the file is not valid UTF-8",
         syntax},
        {"configuration, broken YAML", configuration, "signals:\n  a: b: c\n", "line 2, column 7: illegal map value",
         syntax},
        {"configuration, a text at the top level", configuration, "just a word\n",
         "line 1, column 1: a signal file holds a mapping at its top level, not a text", content},
        {"configuration, a value of the wrong type", configuration, "signals:\n  a: [1, 2]\n",
         "line 2, column 6: the value of the signal \"a\" is a list or a mapping, not a text", content},
        {"configuration, signals a list", configuration, "signals: [a, b]\n",
         "line 1, column 10: \"signals\" is a list, not a mapping of signal names to values", content},
        {"configuration, a name that is a list", configuration, "signals:\n  ? [k]\n  : v\n",
         "line 2, column 5: a signal name is a list or a mapping, not a text", content},
        {"configuration, a name with a control character", configuration, "signals:\n  \"a\\tb\": 1\n",
         "line 2, column 3: the signal name \"a\\x09b\" holds a control character or invalid UTF-8", content},
        {"log setup, broken YAML", logSetup, "signals: {a: 1\n", "line 2, column 1: end of map flow not found", syntax},
        {"log setup, a value of the wrong type", logSetup, "signals:\n  x: {on: 1}\n",
         "line 2, column 6: the value of the signal \"x\" is a list or a mapping, not a text", content},
        {"log setup, not UTF-8", logSetup, "signals:\n  x: 1\n  \xC0\xAF: 0\n",
         "line 3, column 3: the file is not valid UTF-8", syntax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = read(c.parser, c.bytes);
        EXPECT_FALSE(outcome.document);
        EXPECT_EQ(outcome.refusal, c.reason);
        // Comparing with a list of one element also fails when the fault is logged twice or
        // another line is logged beside it.
        EXPECT_EQ(outcome.log, std::vector<std::string>{c.logged + c.reason});
        // Read again, the same file is refused in the same words, for its syntax as for its content.
        ostrel_test::LogCapture quiet(ostrel::ERROR + 1);
        // The parser is the same object but the file and stream are new, so state left behind by
        // the first refusal would show here as a different answer.
        const DocumentRead again = ostrel_test::readBytes(c.parser, c.bytes);
        EXPECT_TRUE(again.refused());
        EXPECT_EQ(again.reason(), c.reason);
    }
}

TEST_F(FileRefusalReasonsTest, GoodFilesGiveTheirDocumentAndNoReason) {
    // Accepted edge cases are among these: a time span of exactly 100, the largest allowed, one
    // that is plain words although "nan" is refused, and a wholly empty circuit file.
    for (const auto& [parser, bytes] :
         std::vector<std::pair<ResourceParser*, std::string>>{{&circuit, kGround + "      Name: G1\n"},
                                                              {&monitor, kPlot + "      Name: p\n"},
                                                              {&monitor, kPlot + "      TimeSpan: 100\n"},
                                                              {&monitor, kPlot + "      TimeSpan: a while\n"},
                                                              {&configuration, "signals:\n  a: 1\n"},
                                                              {&logSetup, "signals:\n  x: 1\n"},
                                                              {&circuit, ""}}) {
        const Outcome outcome = read(*parser, bytes);
        EXPECT_TRUE(outcome.document) << bytes;
        EXPECT_EQ(outcome.refusal, "") << bytes;
        EXPECT_TRUE(outcome.log.empty()) << bytes;
    }
}

// A file that is not UTF-8 is refused at its first bad byte however far into the file it lies, also past the
// chunks in which a long file is read.
TEST_F(FileRefusalReasonsTest, TheFirstByteThatIsNotUtf8IsPlaced) {
    std::string bytes = "widgets:\n";
    // Every round adds five lines and at least 70 bytes, which takes the text past 1.4 million
    // bytes.
    for (int i = 0; i < 20000; ++i) {
        bytes += "  - type_: Ground\n    x: " + std::to_string(i) + "\n    y: 0\n    attributes:\n      orient: 1+0j\n";
    }
    const std::size_t lines = 1 + 20000 * 5;
    // Columns count bytes, not characters: the valid two-byte letter fills columns 6 and 7 and the
    // space column 8, so the sequence cut short by the newline starts at column 9. It sits in a
    // YAML comment, so checking only the values would miss it.
    bytes += "# caf\xC3\xA9 \xE2\x82\n";
    for (ResourceParser* parser : std::initializer_list<ResourceParser*>{&circuit, &monitor}) {
        const Outcome outcome = read(*parser, bytes);
        EXPECT_FALSE(outcome.document);
        EXPECT_EQ(outcome.refusal, "line " + std::to_string(lines + 1) + ", column 9: the file is not valid UTF-8");
    }
}
