/*
 * Feeds self-referring, deeply nested, truncated and randomly overwritten texts to four YAML
 * readers and checks that no exception outside the standard family gets out. A table pairs each
 * reader's factory with a good sample; the tests damage the sample or take a fixed list of hostile
 * texts and pass them to one helper. What a read gives is not compared, so these tests say nothing
 * about the content read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileTestHelpers.h"
#include "model/files/ApplicationConfigParser.h"
#include "model/files/build/ProjectInterfaceParser.h"
#include "model/files/signalmaps/StudioConfigurationParser.h"
#include "model/files/signalmaps/StudioLogSetupParser.h"

namespace {

// Holds a factory and not a parser, so that each read starts with a new one and a failed read
// leaves nothing behind for the next.
struct Reader {
    const char* name;
    std::function<std::unique_ptr<ResourceParser>()> make;
    std::string sample; // a well-formed file of the reader's format
};

std::vector<Reader> readers() {
    return {
        {"configuration", [] { return std::make_unique<StudioConfigurationParser>(); },
         "signals:\n  a: 1.5\n  b: high\n"},
        {"log setup", [] { return std::make_unique<StudioLogSetupParser>(); }, "signals:\n  x: 1\n  y: 0\n"},
        {"interface", [] { return std::make_unique<ProjectInterfaceParser>(); }, ostrel_test::golden("interface.yml")},
        {"settings", [] { return std::make_unique<ApplicationConfigParser>(); },
         "projects:\n  - /a\ntokenId: t\ndarkMode: true\ndeviceNames:\n  S: n\n"},
    };
}

// Outcome of one read: a document, no document, or an error of the standard family. Anything else (another
// exception type, a crash, a hang) fails the test.
void readDamaged(const Reader& reader, const std::string& bytes) {
    std::unique_ptr<ResourceParser> parser = reader.make();
    try {
        // The result is dropped on purpose: a document and a null are equally good here.
        ostrel_test::parseBytes(*parser, bytes);
    } catch (const std::exception&) {
    }
}

} // namespace

TEST(DamagedYamlFiles, CyclicAndHostileShapesEndInAnErrorOrADocument) {
    // Several of these make a container hold an alias to itself, so code that follows children
    // without a limit would never end. The long runs of brackets and dashes try the depth of
    // recursion instead.
    const std::vector<std::string> hostile = {
        "signals: &a {k: *a}",
        "translators: &t [*t]",
        "projects: &p [*p]\ndeviceNames: &d {k: *d}",
        "&r {signals: *r, translators: *r, projects: *r, tokenId: *r}",
        "? &k [a]\n: *k",
        "signals: *undefined",
        std::string(200000, '{'),
        "- " + std::string(100000, '-'),
        std::string("signals:\n  a: \0\xFF\xFE", 14),
        "\xEF\xBB\xBFsignals: {a: 1}",
        "%YAML 9.9\n---\nsignals: {}",
        "--- a\n--- b\n",
        "!!binary x",
    };
    for (const Reader& reader : readers()) {
        for (const std::string& bytes : hostile) {
            SCOPED_TRACE(std::string(reader.name) + ": " + bytes.substr(0, 40));
            ostrel_test::LogCapture quiet(ostrel::ERROR + 1);
            readDamaged(reader, bytes);
        }
    }
}

TEST(DamagedYamlFiles, TruncatedAndMutatedGoodFiles) {
    // A xorshift generator with a fixed seed gives the same damage on each run. The seed must not
    // be zero, as the state would then stay zero. The state runs on from reader to reader, so
    // adding one shifts the mutations of those after it.
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (const Reader& reader : readers()) {
        ostrel_test::LogCapture quiet(ostrel::ERROR + 1);
        // The bound is inclusive, so both the empty file and the whole sample are read.
        for (std::size_t cut = 0; cut <= reader.sample.size(); ++cut) {
            SCOPED_TRACE(std::string(reader.name) + " cut at " + std::to_string(cut));
            readDamaged(reader, reader.sample.substr(0, cut));
        }
        for (int round = 0; round < 300; ++round) {
            std::string bytes = reader.sample;
            // One to four bytes are overwritten. Two may hit the same place or write the byte
            // already there, which does no harm as no outcome is expected.
            for (int flips = 1 + static_cast<int>(next() % 4); flips > 0; --flips) {
                // The sample must not be empty, as its size is the divisor. Since C++17 the right
                // side is evaluated first: the first draw gives the byte and the second its place.
                bytes[next() % bytes.size()] = static_cast<char>(next() & 0xFF);
            }
            SCOPED_TRACE(std::string(reader.name) + " mutation " + std::to_string(round));
            readDamaged(reader, bytes);
        }
    }
}
