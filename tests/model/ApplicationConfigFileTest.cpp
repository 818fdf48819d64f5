/*
 * Checks the settings file in both directions: the exact bytes the serializer writes, the settings
 * the parser reads from them, and the texts it must refuse. Round trips build an
 * ApplicationConfig, serialize it, read the bytes with readConfig and compare the result through
 * expectSameFields. Damaged input goes through failsToRead instead, which wants a failure and not
 * a fallback to default settings.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include <yaml-cpp/yaml.h>

#include "FileTestHelpers.h"
#include "model/files/ApplicationConfigParser.h"
#include "model/files/ApplicationConfigSerializer.h"
#include "model/resources/ApplicationConfig.h"

using ostrel_test::golden;
using ostrel_test::parseAs;
using ostrel_test::text;

namespace {

// Uses a new parser for each document, so nothing carries over from one read to the next. Callers
// assert the pointer before they look at the fields.
std::unique_ptr<ApplicationConfig> readConfig(const std::string& bytes) {
    ApplicationConfigParser parser;
    return parseAs<ApplicationConfig>(parser, bytes);
}

// Whether the settings reader fails on the bytes, in the YAML library's words, rather than giving any settings.
testing::AssertionResult failsToRead(const std::string& bytes) {
    ApplicationConfigParser parser;
    const DocumentRead answer = ostrel_test::readBytes(parser, bytes);
    // A failure with an empty reason does not pass: the parser has to say why it failed.
    if (answer.failed() && !answer.reason().empty()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << (answer.ok() ? "read" : "refused without failing: " + answer.reason());
}

// Compares field by field, so a field added to ApplicationConfig has to be added here too, or the
// round trips will not notice when it is lost.
void expectSameFields(const ApplicationConfig& actual, const ApplicationConfig& expected) {
    EXPECT_EQ(actual.projects, expected.projects);
    EXPECT_EQ(actual.tokenId, expected.tokenId);
    EXPECT_EQ(actual.buildService, expected.buildService);
    EXPECT_EQ(actual.darkMode, expected.darkMode);
    EXPECT_EQ(actual.deviceNames, expected.deviceNames);
}

} // namespace

TEST(ApplicationConfigFile, DefaultDocumentIsExact) {
    ApplicationConfigSerializer writer;
    EXPECT_EQ(text(writer.serialize()), golden("app_cfg_default.yml"));
    // Serializing without an argument and serializing a default-constructed config must give the
    // same bytes.
    EXPECT_EQ(text(writer.serialize(ApplicationConfig{})), golden("app_cfg_default.yml"));

    auto back = readConfig(golden("app_cfg_default.yml"));
    ASSERT_TRUE(back);
    expectSameFields(*back, ApplicationConfig{});
}

TEST(ApplicationConfigFile, WritesEveryKeyInOrder) {
    ApplicationConfig config;
    config.projects = {"/home/u/demo", "/home/u/second project"};
    config.tokenId = "abc123";
    config.darkMode = true;
    // A single unit keeps the expected bytes independent of the order in which a map is walked.
    // The build service stays unset, and the expected text has no line for it.
    config.deviceNames["SIM00001"] = "Bench unit";
    EXPECT_EQ(text(ApplicationConfigSerializer().serialize(config)),
              "projects:\n  - /home/u/demo\n  - /home/u/second project\ntokenId: abc123\ndarkMode: true\n"
              "deviceNames:\n  SIM00001: Bench unit");
}

TEST(ApplicationConfigFile, AChosenBuildServiceIsWrittenAfterTheToken) {
    ApplicationConfig config;
    config.tokenId = "abc123";
    config.buildService = "https://builds.example:8443";
    const std::string bytes = text(ApplicationConfigSerializer().serialize(config));
    // Empty collections are still written, as [] and {} on an indented line below their key, and
    // the text ends without a line break.
    EXPECT_EQ(bytes, "projects:\n  []\ntokenId: abc123\nbuildService: https://builds.example:8443\n"
                     "darkMode: false\ndeviceNames:\n  {}");
    auto back = readConfig(bytes);
    ASSERT_TRUE(back);
    expectSameFields(*back, config);
}

TEST(ApplicationConfigFile, RoundTripsAwkwardTexts) {
    ApplicationConfig config;
    // Each text could be mistaken for YAML syntax or for another type, such as ": " inside a path
    // or a plain null. The repeated "/same" shows that duplicates and their order survive.
    config.projects = {"/tmp/a: b", "", "null", "/p/#x", "/p/ünï", "/same", "/same"};
    config.tokenId = "null";
    config.darkMode = true;
    config.deviceNames = {{"A1", ""}, {"B2", "yes"}, {"C3", "two: lines"}, {"", "no serial"}, {"42", "- dash"}};
    const std::string bytes = text(ApplicationConfigSerializer().serialize(config));
    auto back = readConfig(bytes);
    ASSERT_TRUE(back) << bytes;
    expectSameFields(*back, config);
    // The bytes are checked as well because a token key without a value also reads back as the
    // text "null", so the round trip alone might not show that the quotes were lost.
    EXPECT_NE(bytes.find("tokenId: \"null\""), std::string::npos) << bytes;

    // A unit name is shown on one line and typed back: a line break in it cannot be written, nor read.
    config.deviceNames = {{"C3", "two\nlines"}};
    EXPECT_THROW(ApplicationConfigSerializer().serialize(config), std::runtime_error);
    EXPECT_TRUE(failsToRead("deviceNames:\n  C3: \"two\\nlines\"\n"));
}

TEST(ApplicationConfigFile, AbsentKeysKeepDefaults) {
    struct Case {
        const char* file;
        std::vector<std::string> projects;
        std::string token;
        bool dark;
        std::unordered_map<std::string, std::string> names;
    };
    // A key without a value is not an absent key: "tokenId:" gives the text "null", while a
    // missing tokenId gives "". A plain word where a list or map belongs leaves that collection
    // empty, and the unknown key "extra" is ignored. Of the two S1 entries the later one wins,
    // giving "second".
    const Case cases[] = {
        {"", {}, "", false, {}},
        {"tokenId: t0k", {}, "t0k", false, {}},
        {"tokenId:", {}, "null", false, {}},
        {"projects: /one/path\ndeviceNames: x", {}, "", false, {}},
        {"projects:\ndeviceNames:\nextra: [1, 2]", {}, "", false, {}},
        {"projects: [12, true]\ndarkMode: Yes", {"12", "true"}, "", true, {}},
        {"deviceNames:\n  S1: first\n  S2:\n  S1: second\n  7: 8",
         {},
         "",
         false,
         {{"S1", "second"}, {"S2", "null"}, {"7", "8"}}},
        {"darkMode: OFF", {}, "", false, {}},
    };
    for (const Case& c : cases) {
        auto config = readConfig(c.file);
        ASSERT_TRUE(config) << c.file;
        EXPECT_EQ(config->projects, c.projects) << c.file;
        EXPECT_EQ(config->tokenId, c.token) << c.file;
        EXPECT_EQ(config->darkMode, c.dark) << c.file;
        EXPECT_EQ(config->deviceNames, c.names) << c.file;
    }
}

TEST(ApplicationConfigFile, DamagedFilesFailAndNeverGiveDefaults) {
    // The first text breaks the syntax; others parse as YAML but have the wrong shape. The limits
    // differ by key: an empty darkMode fails although an empty tokenId is read, and a map under
    // projects fails although a plain word there is accepted.
    for (const char* bytes :
         {"projects: [a, b", "a plain word", "projects: {a: 1}", "projects:\n  - [nested]", "projects:\n  - {a: b}",
          "tokenId: [a]", "tokenId: {a: b}", "darkMode:", "darkMode: maybe", "darkMode: [true]", "deviceNames: [a]",
          "deviceNames:\n  S1: [a]", "deviceNames:\n  ? [k]\n  : v"}) {
        EXPECT_TRUE(failsToRead(bytes)) << bytes;
    }
}

TEST(ApplicationConfigFile, UnreadableStreamFailsInsteadOfGivingDefaults) {
    ostrel_test::TempDir dir;
    std::ifstream missing(dir / "absent.yml", std::ios::binary);
    // Makes sure the stream has failed before the parser gets it. Taken for an empty document, it
    // would yield default settings, as the empty text in AbsentKeysKeepDefaults does.
    ASSERT_TRUE(missing.fail());
    const DocumentRead answer = ApplicationConfigParser().read(missing, 0);
    EXPECT_TRUE(answer.failed());
    EXPECT_EQ(answer.reason(), "The settings file could not be read.");
}

TEST(ApplicationConfigFile, TokenNeverReachesTheLog) {
    const std::string token = "s3cr3t-token-value";
    ApplicationConfig config;
    config.tokenId = token;
    // Has to exist before the first read, and stays alive to the end so that the last check covers
    // both reads.
    ostrel_test::LogCapture capture;
    auto back = readConfig(text(ApplicationConfigSerializer().serialize(config)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tokenId, token);
    try {
        // Puts the token where a boolean belongs, which gives the parser a bad value to complain
        // about. If that surfaces as an exception, its message must not quote the value.
        readConfig("tokenId: " + token + "\ndarkMode: " + token);
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()).find(token), std::string::npos) << error.what();
    }
    EXPECT_EQ(capture.text().find(token), std::string::npos);
}
