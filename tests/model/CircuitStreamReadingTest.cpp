// The circuit reader takes a file from the YAML parser's events without building the document's node tree. What it
// gives must be what reading the node tree gives, on good files and on damaged ones alike: the same circuit, or the
// same refusal with the same log lines, or the same error with the same message and place.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <typeinfo>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "FileTestHelpers.h"
#include "model/ProjectSpec.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/files/designs/DesignEventReader.h"
#include "model/files/designs/DesignFile.h"
#include "model/files/designs/StudioCircuitParser.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/files/yaml/YamlEvents.h"
#include "model/files/yaml/YamlFile.h"
#include "model/resources/Circuit.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace df = ostrel::design_file;

namespace {

// What one read ended in.
struct Outcome {
    std::unique_ptr<Circuit> circuit; // when it gave a document
    bool refused = false;             // no document, the reason logged
    std::string errorType;            // "failure" when it failed
    std::string errorText;            // why it failed or refused
    std::vector<std::string> log;     // without the times of day
};

std::string describe(const Outcome& outcome) {
    if (outcome.circuit) {
        return "a circuit of " + std::to_string(outcome.circuit->items.size()) + " items";
    }
    if (outcome.refused) {
        return "a refusal: " + outcome.errorText;
    }
    return outcome.errorType + ": " + outcome.errorText;
}

class CircuitStreamReadingTest : public testing::Test {
protected:
    // The circuit as the node tree gives it: the whole document parsed first, then checked.
    std::unique_ptr<Resource> readByTree(std::istream& stream, std::string* refusal = nullptr) {
        const std::optional<YAML::Node> document = ostrel::yaml_file::load(stream, refusal);
        if (!document) {
            return nullptr;
        }
        const YAML::Node topLevel = df::topLevelOf(*document);
        auto circuit = std::make_unique<Circuit>();
        if (const YAML::Node isMain = topLevel["is_main"]; isMain.IsDefined()) {
            bool value = false;
            if (!YAML::convert<bool>::decode(isMain, value)) {
                throw YAML::Exception(isMain.Mark(), "\"is_main\" is neither true nor false");
            }
            circuit->is_main = value;
        }
        const ProjectSpec noProject;
        df::readItems(
            topLevel, *circuit, [this](const std::string& type) { return factory.createItem(type); },
            [this, &noProject](DesignItem& item) {
                if (!CircuitItemFactory::blockLanguage(item)) { // blocks are fitted by their users
                    factory.updateItemSpec(item, noProject);
                }
            });
        return circuit;
    }

    // The tree's reading answered as a reader answers: content of the wrong shape refused with its place, any other
    // error a failure in its own words.
    DocumentRead answerByTree(std::istream& stream) {
        std::string refusal;
        try {
            if (std::unique_ptr<Resource> circuit = readByTree(stream, &refusal)) {
                return circuit;
            }
            return DocumentRead::refusal(refusal);
        } catch (const YAML::Exception& error) {
            return DocumentRead::refusal(ostrel::yaml_file::refuseContent(error));
        } catch (const std::exception& error) {
            return DocumentRead::failure(error.what());
        }
    }

    template <typename Read> Outcome outcomeOf(const std::string& bytes, Read read) {
        const auto file = dir / "circuit.yml";
        ostrel_test::writeFile(file, bytes);
        std::ifstream stream(file, std::ios::binary);
        Outcome outcome;
        ostrel_test::LogCapture log;
        DocumentRead answer = read(stream);
        if (answer.failed()) {
            outcome.errorType = "failure";
            outcome.errorText = answer.reason();
        } else {
            outcome.refused = !answer.ok();
            outcome.errorText = answer.reason();
            outcome.circuit.reset(dynamic_cast<Circuit*>(answer.take().release()));
        }
        outcome.log = ostrel_test::logLines(log);
        return outcome;
    }

    // Reads the bytes both ways and fails unless they end alike. Gives the streamed outcome.
    Outcome expectAgreement(const std::string& bytes) {
        Outcome tree = outcomeOf(bytes, [this](std::istream& stream) { return answerByTree(stream); });
        Outcome streamed = outcomeOf(bytes, [this](std::istream& stream) { return parser.read(stream, 0); });
        const std::string shown = bytes.size() > 200 ? bytes.substr(0, 200) + "..." : bytes;
        EXPECT_EQ(describe(streamed), describe(tree)) << shown;
        EXPECT_EQ(streamed.log, tree.log) << shown;
        if (tree.circuit && streamed.circuit) {
            EXPECT_EQ(streamed.circuit->is_main, tree.circuit->is_main) << shown;
            EXPECT_TRUE(streamed.circuit->items == tree.circuit->items) << shown;
        }
        return streamed;
    }

    ostrel_test::TempDir dir;
    CircuitItemsSpec catalogue;
    CircuitItemFactory factory{&catalogue};
    StudioCircuitParser parser{&factory};
};

std::string goldenDesign(const std::string& name) {
    return ostrel_test::readFile(std::string(OSTREL_TEST_DATA_DIR) + "/designs/" + name);
}

const std::string kWidget = "  - type_: Ground\n    x: 1\n    y: 2\n    attributes:\n      orient: 1+0j\n";

} // namespace

TEST_F(CircuitStreamReadingTest, GoldenFilesReadTheSame) {
    for (const char* name : {"circuit_mixed.yml", "circuit_empty.yml", "circuit_strings.yml", "monitor_dashboard.yml",
                             "monitor_empty.yml"}) {
        SCOPED_TRACE(name);
        expectAgreement(goldenDesign(name));
    }
    const Outcome mixed = expectAgreement(goldenDesign("circuit_mixed.yml"));
    ASSERT_NE(mixed.circuit, nullptr);
    EXPECT_TRUE(mixed.circuit->is_main);
    EXPECT_EQ(mixed.circuit->items.at("R1").attributes.at("Resistance"), "4.7k");
}

TEST_F(CircuitStreamReadingTest, EveryShapeAndDamageEndsAlike) {
    const std::string widgets = "widgets:\n" + kWidget;
    const std::vector<std::string> documents = {
        // Empty and near-empty documents.
        "",
        "\n",
        "# a comment\n",
        "---\n",
        "--- ~\n",
        "...\n",
        "widgets:\n",
        "widgets: []\n",
        "{}\n",
        // The top level must be a mapping.
        "- a\n- b\n",
        "just a scalar\n",
        "[widgets]\n",
        "'quoted'\n",
        // is_main in all its spellings and shapes.
        "is_main: Yes\n",
        "is_main: OFF\nwidgets: ~\n",
        "is_main: maybe\n",
        "is_main:\n",
        "is_main: [true]\n",
        "is_main: {a: b}\n",
        "is_main: 'true'\n",
        "is_main: !!str true\n",
        "is_main: true\nis_main: nonsense\n",
        "is_main: nonsense\nis_main: true\n",
        // widgets in the wrong shape, twice, or under a key that is not a scalar.
        "widgets: text\n",
        "widgets: {a: b}\n",
        "widgets: 5\nwidgets: []\n",
        widgets + "widgets: text\n",
        "? [widgets]\n: text\n" + widgets,
        "~: text\n" + widgets,
        "'widgets': []\n",
        "\"widgets\": text\n",
        // Errors in an order the tree readers check them: the top-level ones before a widget's.
        widgets + "  - type_: Flux\n    x: 1\n    y: 2\n    attributes: {orient: 1+0j}\nis_main: maybe\n",
        "widgets:\n  - nonsense\nis_main: true\n",
        // A syntax error, invalid UTF-8 or an anchor after a widget that fails: the parse fails first.
        "widgets:\n  - nonsense\nother: [\n",
        "widgets:\n  - nonsense\n# \xC3\x28\n",
        "widgets:\n  - nonsense\nother: &a 1\n",
        "widgets:\n  - nonsense\nother: *a\n",
        "widgets:\n  - nonsense\n...\n--- [\n",
        "widgets:\n  - nonsense\n...\n# \xFF\n",
        // Widgets and their parts in every shape.
        "widgets:\n  - just text\n",
        "widgets:\n  -\n",
        "widgets:\n  - [a, b]\n",
        "widgets:\n  - ~\n",
        "widgets:\n  - {}\n",
        "widgets:\n  - type_: [Resistor]\n",
        "widgets:\n  - type_: {a: b}\n",
        "widgets:\n  - type_:\n    x: 1\n",
        "widgets:\n  - type_: Flux\n    x: 1\n",
        "widgets:\n  - x: 1\n    y: 2\n    attributes:\n      orient: 1+0j\n",
        "widgets:\n  - type_: Ground\n    y: 2\n",
        "widgets:\n  - type_: Ground\n    x: 1\n",
        "widgets:\n  - type_: Ground\n    x: one\n    y: 2\n",
        "widgets:\n  - type_: Ground\n    x: [1]\n    y: 2\n",
        "widgets:\n  - type_: Ground\n    x: ~\n    y: 2\n",
        "widgets:\n  - type_: Ground\n    x: {a: 1}\n",
        "widgets:\n  - type_: Ground\n    x: .inf\n    y: -.Inf\n    attributes: {orient: 1+0j}\n",
        "widgets:\n  - type_: Ground\n    x: .nan\n    y: 0x1F\n    attributes: {orient: 1+0j}\n",
        "widgets:\n  - type_: Ground\n    x: 1e999\n    y: 2\n    attributes: {orient: 1+0j}\n",
        // Positions off the board, named and unnamed, and one at the bound.
        "widgets:\n  - type_: Ground\n    x: 1e300\n    y: 2\n    attributes: {orient: 1+0j, Name: G}\n",
        "widgets:\n  - type_: Ground\n    x: 2\n    y: -1000000.5\n    attributes: {orient: 1+0j}\n",
        "widgets:\n  - type_: Ground\n    x: -1e6\n    y: 1e6\n    attributes: {orient: 1+0j, Name: G}\n",
        "widgets:\n  - type_: Ground\n    x: .nan\n    y: 2\n    attributes: {orient: 90, Name: G}\n",
        "widgets:\n  - type_: Ground\n    x: ' 1'\n    y: '2 '\n    attributes: {orient: 1+0j}\n",
        "widgets:\n  - type_: Ground\n    x: +1.5e-3\n    y: .5\n    attributes: {orient: 1+0j}\n",
        "widgets:\n  - type_: Ground\n    x: 1\n    x: one\n    y: 2\n    attributes: {orient: 1+0j}\n",
        "widgets:\n  - type_: Ground\n    x: one\n    x: 1\n    y: 2\n    attributes: {orient: 1+0j}\n",
        "widgets:\n  - type_: Ground\n    x: 1\n    y: 2\n",
        "widgets:\n  - type_: Ground\n    x: 1\n    y: 2\n"
        "    attributes: plain\n",
        "widgets:\n  - type_: Ground\n    x: 1\n    y: 2\n    attributes: [orient]\n",
        "widgets:\n  - type_: Ground\n    x: 1\n    y: 2\n    attributes:\n      Name: G\n",
        "widgets:\n  - type_: Ground\n    x: 1\n    y: 2\n    attributes:\n      orient: 90\n",
        "widgets:\n  - type_: Ground\n    x: 1\n    y: 2\n    attributes:\n      orient: [1, 0]\n",
        "widgets:\n  - type_: Ground\n    x: 1\n    y: 2\n    attributes:\n      orient: ~\n",
        "widgets:\n  - type_: Ground\n    x: 1\n    y: 2\n    attributes:\n      orient: \"\\uFFFF1+0j\"\n",
        // Attributes: repeated keys, values of every shape, keys that are not texts, texts that are not valid.
        widgets + "      orient: 0+1j\n      orient: -1+0j\n      Name: G\n",
        widgets + "      Name: G\n      a: ~\n      b: [1, [2, {c: d}]]\n      c: {d: e}\n      5: five\n      f:\n",
        widgets + "      ~: null key\n      Name: G\n",
        widgets + "      [a]: list key\n",
        widgets + "      {a: b}: map key\n",
        widgets + "      \"bad\\u0001\": control key\n",
        widgets + "      v: \"\\uD7FF\\uFDD0\"\n",
        widgets + "      Name: \"R\\tone\"\n",
        widgets + "      Name: \"\\u0085\"\n",
        widgets + "      Name: [G]\n",
        widgets + "      Name: G\n      Name: H\n",
        // Two widgets of one name, and a later widget that fails after good ones.
        widgets + "      Name: G\n" + kWidget + "      Name: G\n",
        widgets + "      Name: G\n  - 7\n",
        // Flow style, tags, comments, a second document and other keys around the widgets.
        "{is_main: true, widgets: [{type_: Ground, x: 1, y: 2, attributes: {orient: 1+0j, Name: G}}]}\n",
        "!!map\nwidgets: !!seq\n  - !thing\n    type_: !!str Ground\n    x: !!float 1\n    y: 2\n"
        "    attributes: !!map {orient: 1+0j}\n",
        "other: {deep: [1, [2, [3, {four: 4}]]]}\n" + widgets + "more: [x]\n",
        widgets + "      Name: G\n---\nis_main: nonsense\n",
        widgets + "      Name: G\n  # a comment between widgets\n" + kWidget + "      Name: H\n",
        "\xEF\xBB\xBFis_main: true\n",
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        expectAgreement(document);
    }
}

TEST_F(CircuitStreamReadingTest, TruncatedAndMutatedGoldenFilesEndAlike) {
    const std::string golden = goldenDesign("circuit_mixed.yml");
    for (std::size_t length = 0; length <= golden.size(); length += 3) {
        expectAgreement(golden.substr(0, length));
    }
    std::mt19937 random(20261213);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = golden;
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < changes; ++i) {
            const char* const pieces[] = {"\n", ":", "- ", "[", "{", "&a ", "*a", "~", "'", "\"", "\xC3", " ", "#"};
            const std::size_t at = random() % damaged.size();
            if (random() % 2 == 0) {
                damaged[at] = static_cast<char>(random() % 256);
            } else {
                damaged.insert(at, pieces[random() % std::size(pieces)]);
            }
        }
        expectAgreement(damaged);
    }
}

TEST_F(CircuitStreamReadingTest, LargeFilesReadTheSameAcrossTheReadersChunks) {
    // Enough items that the file spans many of the reader's chunks, with names of two- to four-byte characters so
    // that chunk ends fall inside characters.
    Circuit circuit;
    const char* const kinds[] = {"Resistor", "Wire", "DigitalInput", "HierarchicalPin", "Label"};
    const char* const letters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x94\x8C", "a"};
    for (int i = 0; i < 3000; ++i) {
        DesignItem item = *factory.createItem(kinds[i % 5]);
        std::string name = std::string(letters[i % 4]) + std::to_string(i) + letters[(i / 4) % 4];
        item.attributes["Name"] = name;
        item.attributes["Note"] = std::string(letters[(i + 1) % 4]) + "x" + std::to_string(i * 7);
        item.x = i * 0.1;
        item.y = -i;
        circuit.items.emplace(name, std::move(item));
    }
    const std::vector<char> bytes = StudioCircuitSerializer().serialize(circuit);
    const std::string text(bytes.begin(), bytes.end());
    ASSERT_GT(text.size(), 4u * 64 * 1024);
    const Outcome read = expectAgreement(text);
    ASSERT_NE(read.circuit, nullptr);
    EXPECT_EQ(read.circuit->items.size(), circuit.items.size());

    // A fault far past the first chunk, in the document and after it, is found all the same.
    expectAgreement(text + "\n# \xE2\x82\n");
    expectAgreement(text + "\n...\n--- \xC0\xAF\n");
    expectAgreement(text.substr(0, text.size() / 2) + "\xED\xA0\x80" + text.substr(text.size() / 2));
    expectAgreement(text + "\n  - broken: [\n");
}

namespace {

// A file whose reading fails after some bytes, as a cancelled load's buffer does: its exception is what the reader
// raises, whichever byte it comes at, and the YAML reader is let go before (under the address checker, a reader left
// half made by an exception from its first read shows as a leak).
class FailingBuffer : public std::streambuf {
public:
    FailingBuffer(std::string text, std::size_t failAt) : text(std::move(text)), failAt(failAt) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (given >= failAt) {
            throw std::length_error("the source failed");
        }
        const std::size_t step = std::min<std::size_t>({7, failAt - given, text.size() - given});
        if (step == 0) {
            return traits_type::eof();
        }
        setg(text.data() + given, text.data() + given, text.data() + given + step);
        given += step;
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string text;
    std::size_t failAt;
    std::size_t given = 0;
};

} // namespace

TEST_F(CircuitStreamReadingTest, AFailingSourceGivesItsOwnErrorAfterTheReaderIsLetGo) {
    const std::string golden = goldenDesign("circuit_mixed.yml");
    for (const std::size_t failAt : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{100}, golden.size()}) {
        SCOPED_TRACE(failAt);
        FailingBuffer source(golden + "\xFF", failAt);
        std::istream stream(&source);
        Circuit circuit;
        df::DesignEventReader reader(
            circuit, &circuit.is_main, [this](const std::string& type) { return factory.createItem(type); },
            [](DesignItem&) {});
        ostrel_test::LogCapture quiet(ostrel::ERROR + 1);
        EXPECT_THROW(ostrel::yaml_file::readEvents(stream, reader), std::length_error);
    }
}
