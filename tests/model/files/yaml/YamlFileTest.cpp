/*
 * Pins down how YAML values become integers, booleans and text, how a stream is loaded, and how
 * emitted text becomes bytes. The conversion tests parse a short snippet and pass the node to a
 * converter, which returns the value or throws a YAML::Exception. The load tests expect an
 * optional tree instead: a syntax error gives an empty result, a log line and a reason. Tests that
 * look at the log hold a LogCapture, which must exist before the load call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/files/yaml/YamlFile.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace yf = ostrel::yaml_file;

namespace {

// The text goes through the YAML parser, so its syntax counts: quotes are removed, "[1]" arrives
// as a sequence and an empty text as a null node.
YAML::Node scalar(const std::string& text) {
    return YAML::Load("v: " + text)["v"];
}

} // namespace

// The prefix picks the base, so "010" is 8 and "0x10" is 16. The quotes in "'12 '" keep the blank,
// which YAML would strip from a plain value; a trailing blank is accepted, a leading one is not.
TEST(YamlFile, IntegersReadLikeCLiterals) {
    const std::vector<std::pair<std::string, std::int32_t>> good = {
        {"10", 10},
        {"0x10", 16},
        {"010", 8},
        {"0", 0},
        {"-5", -5},
        {"+7", 7},
        {"-0x10", -16},
        {"0X1f", 31},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"'12 '", 12},
    };
    for (const auto& [text, expected] : good) {
        EXPECT_EQ(yf::toInt(scalar(text)), expected) << text;
    }
    // "089" fails because the leading 0 makes it octal, and 2147483648 is one above the int32
    // maximum. The last three are a null, a sequence and a map.
    const std::vector<std::string> bad = {"ten", "' 12'", "12abc", "0x",  "2147483648", "-2147483649",
                                          "1.5", "089",   "",      "[1]", "{a: 1}"};
    for (const std::string& text : bad) {
        EXPECT_THROW(yf::toInt(scalar(text)), YAML::Exception) << text;
    }
}

TEST(YamlFile, BooleanSpellings) {
    for (const char* text : {"y", "Y", "yes", "Yes", "YES", "true", "True", "TRUE", "on", "On", "ON"}) {
        EXPECT_TRUE(yf::toBool(scalar(text))) << text;
    }
    for (const char* text : {"n", "N", "no", "No", "NO", "false", "False", "FALSE", "off", "Off", "OFF"}) {
        EXPECT_FALSE(yf::toBool(scalar(text))) << text;
    }
    for (const char* text : {"yEs", "tRUE", "oN", "1", "0", "", "maybe", "[true]"}) {
        EXPECT_THROW(yf::toBool(scalar(text)), YAML::Exception) << text;
    }
}

TEST(YamlFile, TextConversion) {
    EXPECT_EQ(yf::toText(scalar("plain words")), "plain words");
    EXPECT_EQ(yf::toText(scalar("\"quoted: text\"")), "quoted: text");
    EXPECT_EQ(yf::toText(scalar("0x10")), "0x10");
    // YAML reads these three spellings as null, and toText gives the word "null" for it rather
    // than throwing.
    for (const char* empty : {"", "~", "null"}) {
        EXPECT_EQ(yf::toText(scalar(empty)), "null") << empty;
    }
    EXPECT_THROW(yf::toText(scalar("[a, b]")), YAML::Exception);
    EXPECT_THROW(yf::toText(scalar("{a: b}")), YAML::Exception);
}

TEST(YamlFile, MissingKeysRaise) {
    const YAML::Node root = YAML::Load("present: 1");
    EXPECT_THROW(yf::toText(root["absent"]), YAML::Exception);
    EXPECT_THROW(yf::toInt(root["absent"]), YAML::Exception);
    EXPECT_THROW(yf::toBool(root["absent"]), YAML::Exception);
}

TEST(YamlFile, LoadParsesAWholeStream) {
    std::istringstream stream("signals:\n  a: 1\n  b: x\n");
    ostrel_test::LogCapture log;
    const auto tree = yf::load(stream);
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(yf::toText((*tree)["signals"]["b"]), "x");
    EXPECT_EQ(log.text(), "");

    // An empty stream is a successful load of a null node, so callers can't take a filled optional
    // to mean that there are keys.
    std::istringstream empty("");
    const auto emptyTree = yf::load(empty);
    ASSERT_TRUE(emptyTree.has_value());
    EXPECT_TRUE(emptyTree->IsNull());
}

TEST(YamlFile, SyntaxErrorIsLoggedAndGivenWithItsPlaceAndReason) {
    std::istringstream stream("signals: [a, b\n");
    ostrel_test::LogCapture log;
    std::string refusal;
    EXPECT_FALSE(yf::load(stream, &refusal).has_value());
    EXPECT_EQ(refusal, "line 2, column 1: end of sequence flow not found");
    const std::string text = log.text();
    ASSERT_NE(text.find("[ERROR] Parsing error: " + refusal + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("yaml-cpp"), std::string::npos);
    EXPECT_EQ(text.find("General YAML Exception"), std::string::npos);
}

TEST(YamlFile, FailedStreamIsReadAgainFromTheStart) {
    ostrel_test::TempDir dir;
    ostrel_test::writeFile(dir / "c.yml", "key: value\n");
    std::ifstream stream(dir / "c.yml", std::ios::binary);
    // The buffer iterators drain the file without touching the stream's state bits, so the extra
    // get is needed to make it fail.
    std::string all((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    char extra;
    stream.get(extra); // reading past the end sets the fail bit
    ASSERT_TRUE(stream.fail());

    ostrel_test::LogCapture log(ostrel::WARNING); // the repair does not depend on the line being printed
    const auto tree = yf::load(stream);
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(yf::toText((*tree)["key"]), "value");
    EXPECT_NE(log.text().find("[ERROR] Error with stream state before parsing.\n"), std::string::npos);
}

TEST(YamlFile, StreamCheckRepairsEvenWhenTheLineIsFiltered) {
    std::istringstream stream("key: value\n");
    stream.setstate(std::ios::failbit);
    ostrel::log.setThreshold(100);
    const auto tree = yf::load(stream);
    // Reset before the ASSERT, which leaves the test on failure and would keep the shared logger
    // muted for later tests.
    ostrel::log.setThreshold(0);
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(yf::toText((*tree)["key"]), "value");
}

TEST(YamlFile, EmitterBytesAreTheWholeTextOnly) {
    YAML::Emitter emitter;
    emitter << YAML::BeginMap << YAML::Key << "name" << YAML::Value << "" << YAML::Key << "list" << YAML::Value
            << YAML::BeginSeq << YAML::EndSeq << YAML::EndMap;
    // The string is built from the full byte range, so a trailing NUL or newline would break the
    // comparison.
    const std::vector<char> bytes = yf::bytesOf(emitter);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "name: \"\"\nlist:\n  []");
}
