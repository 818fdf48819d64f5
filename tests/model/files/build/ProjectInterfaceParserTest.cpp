/*
 * Checks how a YAML list under the key translators becomes a map of signals by name. The helpers
 * separate the outcomes: readInterface returns the parsed object, interfaceFailsToRead asks for a
 * failure that carries a reason, and entry builds one complete list item to vary. The tests go
 * from a golden file through number formats, duplicates and empty input to damaged entries and
 * broken syntax.
 */
#include <gtest/gtest.h>

#include <string>

#include <yaml-cpp/yaml.h>

#include "model/FileTestHelpers.h"
#include "model/files/build/ProjectInterfaceParser.h"
#include "model/resources/ProjectInterface.h"

using ostrel_test::parseAs;

namespace {

// The result owns the parsed interface; callers assert that it is not null before they look at its
// signals.
std::unique_ptr<ProjectInterface> readInterface(const std::string& bytes) {
    ProjectInterfaceParser parser;
    return parseAs<ProjectInterface>(parser, bytes);
}

// Whether the reader fails on the bytes, in the YAML library's words.
bool interfaceFailsToRead(const std::string& bytes) {
    ProjectInterfaceParser parser;
    // Goes through readBytes instead of parseAs because the reason for the failure is needed as
    // well as the missing object.
    const DocumentRead answer = ostrel_test::readBytes(parser, bytes);
    return answer.failed() && !answer.reason().empty();
}

// One list entry with every key; `extra` adds lines after them.
std::string entry(const std::string& name, const std::string& address, const std::string& extra = "") {
    // The two and four spaces of indentation are YAML structure: they make the keys one item of
    // the list, so text given as extra needs matching indentation and its own line end.
    return "  - name: " + name + "\n    type: Voltage\n    address: " + address +
           "\n    default_value: 0.0\n    w: true\n    public: false\n" + extra;
}

} // namespace

TEST(ProjectInterfaceParser, ReadsGoldenFileFirstOfTwoNamesWins) {
    auto interface = readInterface(ostrel_test::golden("interface.yml"));
    ASSERT_TRUE(interface);
    ASSERT_EQ(interface->signals.size(), 2u);

    const ProjectSignal& out = interface->signals.at("out_voltage");
    EXPECT_EQ(out.name, "out_voltage");
    EXPECT_EQ(out.type, "Voltage");
    EXPECT_EQ(out.address, 0x40);
    EXPECT_EQ(out.defaultValue, "0.0");
    EXPECT_TRUE(out.writable);
    EXPECT_TRUE(out.isPublic);

    const ProjectSignal& gain = interface->signals.at("gain");
    EXPECT_EQ(gain.type, "Integer");
    EXPECT_EQ(gain.address, 15);
    // The default value stays text, so the trailing zero of 1.50 survives; as a number it would be
    // lost.
    EXPECT_EQ(gain.defaultValue, "1.50");
    EXPECT_TRUE(gain.writable);
    EXPECT_FALSE(gain.isPublic);
}

TEST(ProjectInterfaceParser, AddressesReadAsCIntegerLiterals) {
    // The prefix selects the base as in C: 0x10 is 16, 010 is octal and gives 8, and 017 gives 1 *
    // 8 + 7 = 15.
    const std::vector<std::pair<std::string, int>> good = {
        {"0x10", 16}, {"010", 8}, {"10", 10}, {"0x1F", 31}, {"017", 15}, {"-1", -1}, {"0x7FFFFFFF", 0x7FFFFFFF}};
    for (const auto& [address, expected] : good) {
        auto interface = readInterface("translators:\n" + entry("s", address));
        ASSERT_TRUE(interface) << address;
        EXPECT_EQ(interface->signals.at("s").address, expected) << address;
    }
    // 0x80000000 is one above 0x7FFFFFFF, the largest value a 32-bit signed int holds, so it must
    // fail and not wrap to a negative address.
    for (const char* address : {"ten", "0x80000000", "1.5", "''"}) {
        EXPECT_TRUE(interfaceFailsToRead("translators:\n" + entry("s", address))) << address;
    }
}

TEST(ProjectInterfaceParser, DuplicateNamesKeepTheFirstWhateverTheOrder) {
    // The second s comes after another name, so the first must win even when the duplicates are
    // not neighbours.
    auto interface = readInterface("translators:\n" + entry("s", "4") + entry("t", "6") + entry("s", "8"));
    ASSERT_TRUE(interface);
    EXPECT_EQ(interface->signals.size(), 2u);
    EXPECT_EQ(interface->signals.at("s").address, 4);
    EXPECT_EQ(interface->signals.at("t").address, 6);
}

TEST(ProjectInterfaceParser, EmptyDescriptionsGiveNoSignals) {
    // A missing, null, empty or scalar list still gives an object, only without signals; it does
    // not count as a failure.
    for (const char* bytes : {"", "translators:", "translators: []", "translators: none", "other: 1"}) {
        auto interface = readInterface(bytes);
        ASSERT_TRUE(interface) << bytes;
        EXPECT_TRUE(interface->signals.empty()) << bytes;
    }
}

TEST(ProjectInterfaceParser, NullTextsReadAsNull) {
    // An empty value and ~ are both null in YAML and arrive as the text "null", while off and Y
    // are read as booleans.
    auto interface = readInterface("translators:\n  - name: s\n    type:\n    address: 1\n    default_value: ~\n"
                                   "    w: off\n    public: Y\n");
    ASSERT_TRUE(interface);
    const ProjectSignal& s = interface->signals.at("s");
    EXPECT_EQ(s.type, "null");
    EXPECT_EQ(s.defaultValue, "null");
    EXPECT_FALSE(s.writable);
    EXPECT_TRUE(s.isPublic);
}

TEST(ProjectInterfaceParser, DamagedEntriesFailInTheLibrarysWords) {
    const std::string missingW = "translators:\n  - name: s\n    type: V\n    address: 1\n    default_value: 0\n"
                                 "    public: true\n";
    // Each text breaks one expectation: a scalar or map where a list or item is due, missing keys,
    // the mixed-case yEs, or a list or map in place of plain text. One bad item fails the whole
    // read, even after a good one.
    const std::vector<std::string> damaged = {
        "a plain word",
        "translators:\n  name: s\n  type: V",
        "translators:\n  - just a scalar",
        "translators:\n  - [a, b]",
        missingW,
        "translators:\n" + entry("s", "1", "") + "  - name: t\n",
        "translators:\n  - name: s\n    type: V\n    address: 1\n    default_value: 0\n    w: yEs\n    public: true\n",
        "translators:\n  - name: [s]\n    type: V\n    address: 1\n    default_value: 0\n    w: y\n    public: y\n",
        "translators:\n  - name: s\n    type: V\n    address: 1\n    default_value: {a: 1}\n    w: y\n    public: y\n",
    };
    for (const std::string& bytes : damaged) {
        EXPECT_TRUE(interfaceFailsToRead(bytes)) << bytes;
    }
}

TEST(ProjectInterfaceParser, SyntaxErrorGivesNoDocument) {
    ProjectInterfaceParser parser;
    ostrel_test::LogCapture capture;
    EXPECT_FALSE(ostrel_test::parseBytes(parser, "translators: [{name: s"));
    // Compares the full list of lines, so the syntax error has to be logged exactly once, with the
    // library's position and wording.
    EXPECT_EQ(ostrel_test::logLines(capture),
              std::vector<std::string>{"[ERROR] Parsing error: line 1, column 1: end of map flow not found"});
}
