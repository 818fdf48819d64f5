/*
 * Checks that the YAML readers reject a document containing an anchor or alias, and give its
 * position, instead of expanding it. One shared list of documents, from a one-line anchor to
 * inputs that would grow enormously, goes through five readers whose log line is compared, then
 * through the settings reader, whose returned reason is searched. Two further tests set the
 * limits: the same characters inside quotes stay plain text, and a refusal met through the
 * resource service reaches the handle and a warning that names the file.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "FileTestHelpers.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/files/ApplicationConfigParser.h"
#include "model/files/build/ProjectInterfaceParser.h"
#include "model/files/designs/StudioCircuitParser.h"
#include "model/files/designs/StudioMonitorParser.h"
#include "model/files/signalmaps/StudioConfigurationParser.h"
#include "model/files/signalmaps/StudioLogSetupParser.h"
#include "model/resources/Configuration.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"

namespace {

// A document whose aliases, copied out whole, would need `copies` times the anchored value's size.
std::string manyAliases(const std::string& top, int copies) {
    std::string text = top + ":\n  anchor: &x " + std::string(1000, 'v') + "\n";
    for (int i = 0; i < copies; ++i) {
        // With 5000 copies these lines come to about 60 kB, while putting 1000 characters in place
        // of each alias would take about 5 MB.
        text += "  k" + std::to_string(i) + ": *x\n";
    }
    return text;
}

// Nine levels of ten aliases each: a billion leaves once expanded.
std::string nestedAliases() {
    std::string text = "l0: &l0 [x, x, x, x, x, x, x, x, x, x]\n";
    // Each level multiplies the one before by ten: l0 has 10 leaves, l1 reaches 100 and l2 reaches
    // 1000, for one more short line of text.
    for (int level = 1; level < 10; ++level) {
        const std::string previous = "*l" + std::to_string(level - 1);
        text += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [";
        for (int i = 0; i < 10; ++i) {
            text += (i == 0 ? "" : ", ") + previous;
        }
        text += "]\n";
    }
    return text;
}

const std::vector<std::string>& anchoredDocuments() {
    static const std::vector<std::string> documents = {
        "signals: &a {k: 1}\n",                           // anchor on a map, never used
        "signals:\n  a: &v 1\n  b: *v\n",                 // scalar anchor and its alias
        "? &k key\n: 1\n",                                // anchor on a key
        "widgets: &w\n",                                  // anchor on an empty value
        "translators: &t []\n",                           // anchor on a list
        "&r {signals: {}, translators: [], widgets: []}", // anchor on the top level
        manyAliases("signals", 5000),
        manyAliases("widgets", 5000),
        nestedAliases(),
    };
    return documents;
}

class YamlAnchorRefusalTest : public testing::Test {
protected:
    // Holds a reference to a fixture member, so it must not outlive the fixture.
    struct Reader {
        const char* name;
        ResourceParser& parser;
    };
    std::vector<Reader> readersThatLog() {
        return {{"configuration", configuration},
                {"log setup", logSetup},
                {"interface", interface},
                {"circuit", circuit},
                {"monitor", monitor}};
    }

    // Members are constructed in this order, so a factory gets the address of a finished catalogue
    // and a parser that of a finished factory. Keep users below what they point to.
    CircuitItemsSpec circuitCatalogue;
    MonitorItemsSpec monitorCatalogue;
    CircuitItemFactory circuitFactory{&circuitCatalogue};
    MonitorItemFactory monitorFactory{&monitorCatalogue};
    StudioConfigurationParser configuration;
    StudioLogSetupParser logSetup;
    ProjectInterfaceParser interface;
    StudioCircuitParser circuit{&circuitFactory};
    StudioMonitorParser monitor{&monitorFactory};
    ApplicationConfigParser settings;
};

} // namespace

TEST_F(YamlAnchorRefusalTest, EveryReaderRefusesAnchorsAndAliasesAsAParsingError) {
    for (const Reader& reader : readersThatLog()) {
        for (const std::string& document : anchoredDocuments()) {
            SCOPED_TRACE(std::string(reader.name) + ": " + document.substr(0, 40));
            // Declared inside the loop so that the line count below covers a single parse.
            ostrel_test::LogCapture log;
            EXPECT_EQ(ostrel_test::parseBytes(reader.parser, document), nullptr);
            const std::vector<std::string> lines = ostrel_test::logLines(log);
            // Fatal, because lines[0] is read next; a failure here ends the whole test.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_TRUE(std::regex_match(
                lines[0],
                std::regex(R"(\[ERROR\] Parsing error: line \d+, column \d+: anchors and aliases are not accepted)")))
                << lines[0];
        }
    }
    // The settings reader fails, for the resource service to report.
    for (const std::string& document : anchoredDocuments()) {
        SCOPED_TRACE("settings: " + document.substr(0, 40));
        const DocumentRead answer = ostrel_test::readBytes(settings, document);
        EXPECT_TRUE(answer.failed());
        EXPECT_NE(answer.reason().find("anchors and aliases are not accepted"), std::string::npos) << answer.reason();
    }
}

TEST_F(YamlAnchorRefusalTest, AmpersandsAndStarsInsideQuotedTextAreNoAnchors) {
    ostrel_test::LogCapture log;
    // Covers both quoting styles, and a starred key as well as values.
    auto document = ostrel_test::parseAs<Configuration>(configuration, "signals: {a: \"&x\", '*b': '*y'}\n");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->signals.at("a"), "&x");
    EXPECT_EQ(document->signals.at("*b"), "*y");
    EXPECT_EQ(log.text(), "");
}

TEST_F(YamlAnchorRefusalTest, TheResourceServiceNamesTheRefusedFile) {
    ostrel_test::TempDir dir;
    ResourceRepository repository;
    ResourceService service(repository);
    const std::string path = (dir / "shared.yml").string();
    ostrel_test::writeFile(path, manyAliases("signals", 5000));

    ostrel_test::LogCapture log;
    // A refused file still yields a handle, with a null resource and the reason in its refusal
    // text.
    const auto handle = service.load(configuration, path);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->resource, nullptr);
    const std::string reason = "line 2, column 11: anchors and aliases are not accepted";
    EXPECT_EQ(handle->refusal, reason);
    // The order matters: the parser's error comes first, then the service's warning, which adds
    // the path.
    EXPECT_EQ(ostrel_test::logLines(log),
              (std::vector<std::string>{"[ERROR] Parsing error: " + reason,
                                        "[WARNING] The file " + path + " was not read: " + reason}));
}
