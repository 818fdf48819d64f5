/*
 * Pins how signal maps are written to and read from YAML: the exact bytes the writers give, the
 * texts that need quoting, and what the readers make of odd, damaged or wrongly shaped files.
 * Bytes or a map go through a parser or serializer, and the result is compared with literal text,
 * a golden file or the map it started from. A refusal is kept apart from an empty document, and
 * expected log lines are compared whole, so a change of wording shows here. The last test holds
 * the log setup's reader and writer to the configuration's format. The tests share no state.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include <yaml-cpp/yaml.h>

#include "FileTestHelpers.h"
#include "model/files/signalmaps/StudioConfigurationParser.h"
#include "model/files/signalmaps/StudioConfigurationSerializer.h"
#include "model/files/signalmaps/StudioLogSetupParser.h"
#include "model/files/signalmaps/StudioLogSetupSerializer.h"
#include "model/resources/Configuration.h"
#include "model/resources/LogSetup.h"

using ostrel_test::golden;
using ostrel_test::parseAs;
using ostrel_test::text;
using Signals = std::map<std::string, std::string>;

namespace {

// A fresh parser for each call keeps one read from touching the next. Callers assert the pointer
// before they use it.
std::unique_ptr<Configuration> readConfiguration(const std::string& bytes) {
    StudioConfigurationParser parser;
    return parseAs<Configuration>(parser, bytes);
}

} // namespace

TEST(ConfigurationFile, WritesGoldenFilesInNameOrder) {
    StudioConfigurationSerializer writer;
    Configuration configuration;
    configuration.signals["b"] = "high";
    configuration.signals["a"] = "1.5";
    EXPECT_EQ(text(writer.serialize(configuration)), golden("configuration_two_signals.yml"));
    EXPECT_EQ(text(writer.serialize()), golden("configuration_empty.yml"));
    // An empty map is written in flow form on its own indented line, with no line break at the
    // end.
    EXPECT_EQ(text(writer.serialize(Configuration{})), "signals:\n  {}");

    Configuration mixedCase;
    mixedCase.signals["b"] = "1";
    mixedCase.signals["a"] = "2";
    mixedCase.signals["B"] = "3";
    // Names sort by byte value, so capitals come before small letters: B (0x42), then a (0x61),
    // then b (0x62).
    EXPECT_EQ(text(writer.serialize(mixedCase)), "signals:\n  B: 3\n  a: 2\n  b: 1");
}

TEST(ConfigurationFile, ReadsGoldenFileAndRoundTripsByteForByte) {
    const std::string bytes = golden("configuration_two_signals.yml");
    auto configuration = readConfiguration(bytes);
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->signals, (Signals{{"a", "1.5"}, {"b", "high"}}));
    // The parser is given a stream and a size but no path, so it leaves the document's path empty.
    EXPECT_TRUE(configuration->path.segments.empty());
    EXPECT_EQ(text(StudioConfigurationSerializer().serialize(*configuration)), bytes);
}

TEST(ConfigurationFile, TextsThatNeedQuotingRoundTrip) {
    Configuration configuration;
    // Written plain, many of these would read back as something else: null and ~ as null, "# not a
    // comment" as a comment, "[a, b]" as a list, and " padded " without its blanks.
    configuration.signals = {{"", "empty name"},      {"colon: key", "value: with colon"},
                             {"empty", ""},           {"null", "null"},
                             {"multi", "two\nlines"}, {"quote", "\"quoted\""},
                             {"lead", " padded "},    {"hash", "# not a comment"},
                             {"unicode", "µs ±5 °C"}, {"list", "[a, b]"},
                             {"bool", "on"},          {"tilde", "~"}};
    const std::string bytes = text(StudioConfigurationSerializer().serialize(configuration));
    auto back = readConfiguration(bytes);
    ASSERT_TRUE(back) << bytes;
    EXPECT_EQ(back->signals, configuration.signals) << bytes;
    // The quotes are needed: a bare "empty:" would come back as the text null, as the key d does
    // in the next test.
    EXPECT_NE(bytes.find("empty: \"\""), std::string::npos) << bytes;
}

TEST(ConfigurationFile, ValuesKeepTheirTextAndLaterDuplicatesWin) {
    struct Case {
        const char* file;
        Signals expected;
    };
    // A file without "signals", or with a null or a word there, gives an empty map and no refusal.
    // Values stay as written: 1.50 keeps its zero and 0x10 is not converted. A name given twice
    // keeps its last value, so s is second.
    const Case cases[] = {
        {"", {}},
        {"signals:", {}},
        {"signals: ~", {}},
        {"signals: word", {}},
        {"other: 1", {}},
        {"signals:\n  a: 1.50\n  b: on\n  c: \"on\"\n  d:\n  e: 0x10",
         {{"a", "1.50"}, {"b", "on"}, {"c", "on"}, {"d", "null"}, {"e", "0x10"}}},
        {"signals:\n  s: first\n  t: x\n  s: second", {{"s", "second"}, {"t", "x"}}},
        {"signals: {z: 1, A: 2}", {{"A", "2"}, {"z", "1"}}},
        {"comment: made by hand\nsignals:\n  a: 1\n", {{"a", "1"}}},
    };
    for (const Case& c : cases) {
        auto configuration = readConfiguration(c.file);
        ASSERT_TRUE(configuration) << c.file;
        EXPECT_EQ(configuration->signals, c.expected) << c.file;
    }
}

TEST(ConfigurationFile, ExtraTopLevelKeysAreDroppedOnRewrite) {
    // The model has no place for "note", so reading and writing again loses it, while the signals
    // come back sorted.
    auto configuration = readConfiguration("note: hand edit\nsignals:\n  b: 2\n  a: 1\n");
    ASSERT_TRUE(configuration);
    EXPECT_EQ(text(StudioConfigurationSerializer().serialize(*configuration)), "signals:\n  a: 1\n  b: 2");
}

TEST(ConfigurationFile, SyntaxErrorsGiveNoDocumentAndOneLineWithTheReason) {
    // The third text is 9 characters of "signals: " and 200000 brackets, so column 200010 is just
    // past its end. In the second, column 7 is the second colon of "  a: b: c".
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"signals: [a, b\n", "line 2, column 1: end of sequence flow not found"},
        {"signals:\n  a: b: c\n", "line 2, column 7: illegal map value"},
        {"signals: " + std::string(100000, '[') + std::string(100000, ']'), "line 1, column 200010: bad file"}};
    for (const auto& [bytes, reason] : damaged) {
        StudioConfigurationParser parser;
        ostrel_test::LogCapture capture;
        EXPECT_FALSE(ostrel_test::parseBytes(parser, bytes)) << bytes.substr(0, 40);
        // Comparing the whole list also proves that nothing else was logged.
        EXPECT_EQ(ostrel_test::logLines(capture), std::vector<std::string>{"[ERROR] Parsing error: " + reason});
    }
}

TEST(ConfigurationFile, WrongShapesAreRefusedWithTheirPlace) {
    for (const char* bytes : {"just a word", "signals: [a, b]", "signals:\n  a: [1, 2]", "signals:\n  ? [k]\n  : v",
                              "signals:\n  a: {x: 1}"}) {
        StudioConfigurationParser parser;
        const DocumentRead answer = ostrel_test::readBytes(parser, bytes);
        EXPECT_TRUE(answer.refused()) << bytes;
        // rfind with position 0 can match only at the start, so this checks that the reason begins
        // with its place.
        EXPECT_EQ(answer.reason().rfind("line ", 0), 0u) << answer.reason();
    }
    StudioConfigurationParser parser;
    // An empty list holds no element of the wrong shape and is accepted, unlike [a, b] above.
    EXPECT_TRUE(ostrel_test::readBytes(parser, "signals: []").ok());
}

TEST(ConfigurationFile, FailedStreamIsReadFromItsStart) {
    ostrel_test::TempDir dir;
    ostrel_test::writeFile(dir / "c.yml", "signals:\n  a: 1\n");
    std::ifstream stream(dir / "c.yml", std::ios::binary);
    stream.seekg(0, std::ios::end);
    // Moving to the end sets no flag; it is the read past it that sets the fail bit.
    stream.get();
    ASSERT_TRUE(stream.fail());
    ostrel_test::LogCapture capture;
    // The size passed is 0 though the file has content, so the reader must go by the stream and
    // not by the size.
    auto resource = StudioConfigurationParser().read(stream, 0).take();
    auto* configuration = dynamic_cast<Configuration*>(resource.get());
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->signals, (Signals{{"a", "1"}}));
    EXPECT_EQ(ostrel_test::logLines(capture),
              std::vector<std::string>{"[ERROR] Error with stream state before parsing."});
}

TEST(LogSetupFile, SameFormatAsConfigurationInItsOwnDocument) {
    const std::string bytes = "signals:\n  x: 1\n  a: 0\n";
    StudioLogSetupParser parser;
    auto logSetup = parseAs<LogSetup>(parser, bytes);
    ASSERT_TRUE(logSetup);
    auto configuration = readConfiguration(bytes);
    ASSERT_TRUE(configuration);
    EXPECT_EQ(logSetup->signals, configuration->signals);

    StudioLogSetupSerializer writer;
    EXPECT_EQ(text(writer.serialize(*logSetup)), "signals:\n  a: 0\n  x: 1");
    EXPECT_EQ(text(writer.serialize()), golden("configuration_empty.yml"));

    EXPECT_FALSE(ostrel_test::parseBytes(parser, "signals: {a: 1"));
    // This text is good YAML of the wrong shape, so it is refused for its content, while the
    // unclosed mapping above fails as syntax.
    EXPECT_TRUE(ostrel_test::readBytes(parser, "signals: [1]").refused());
}
