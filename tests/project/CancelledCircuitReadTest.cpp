// A circuit read that is cancelled (a closed tab, a spec no longer wanted) ends as cancelled wherever the cancel
// meets it: while the YAML library is still making its reader, in the middle of the document, or at its end. The
// library leaks what its reader holds when a read throws while the reader is made; under the leak checker that shows
// as a leak of this test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/LoadProgress.h"
#include "model/files/designs/StudioCircuitParser.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "model/resources/ResourceDTO.h"
#include "project/ProgressReadBuffer.h"
#include "support/LogCapture.h"
#include "support/ProjectStack.h"
#include "support/TempDir.h"

namespace {

// Hands out a text and cancels the load once `cancelAt` of its bytes have been handed out, as a user would at that
// point of the read.
class CancellingSource : public std::streambuf {
public:
    CancellingSource(std::string text, std::size_t cancelAt, LoadProgress& progress)
        : text(std::move(text)), cancelAt(cancelAt), progress(progress) {
        if (cancelAt == 0) {
            progress.cancel();
        }
    }

protected:
    std::streamsize xsgetn(char_type* target, std::streamsize count) override {
        const std::size_t taken = std::min(static_cast<std::size_t>(count), text.size() - handedOut);
        std::copy_n(text.data() + handedOut, taken, target);
        handedOut += taken;
        if (handedOut >= cancelAt) {
            progress.cancel();
        }
        return static_cast<std::streamsize>(taken);
    }
    int_type underflow() override { return traits_type::eof(); } // everything goes through xsgetn

private:
    std::string text;
    std::size_t handedOut = 0;
    std::size_t cancelAt;
    LoadProgress& progress;
};

class CancelledCircuitReadTest : public testing::Test, public ostrel_test::ProjectStack {
protected:
    // Many resistors: the text runs over several of the reader's chunks.
    std::string circuitText() {
        Circuit circuit;
        for (int i = 0; i < 3000; ++i) {
            DesignItem resistor = *circuitFactory.createItem("Resistor");
            resistor.attributes["Name"] = "R" + std::to_string(i);
            resistor.x = 40.0 * i;
            circuit.items.emplace(resistor.attributes.at("Name"), std::move(resistor));
        }
        const std::vector<char> bytes = StudioCircuitSerializer().serialize(circuit);
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(CancelledCircuitReadTest, ACancelEndsTheReadAsCancelledWhereverItComes) {
    const std::string text = circuitText();
    ASSERT_GT(text.size(), 4 * ProgressReadBuffer::kStepBytes / 16);
    struct Case {
        const char* name;
        std::size_t cancelAt;
    };
    for (const Case& c :
         {Case{"before the reader is made", 0}, Case{"after the first bytes", 1},
          Case{"in the middle of the document", text.size() / 2}, Case{"after the last byte", text.size()}}) {
        SCOPED_TRACE(c.name);
        LoadProgress progress;
        CancellingSource source(text, c.cancelAt, progress);
        ProgressReadBuffer counted(source, progress, text.size());
        // The circuit reader reads a file's stream; this one reads through the buffers above.
        std::ifstream stream;
        static_cast<std::ios&>(stream).rdbuf(&counted);
        StudioCircuitParser parser(&circuitFactory);
        EXPECT_THROW(static_cast<void>(parser.read(stream, text.size())), LoadCancelled);
    }

    // Not cancelled, the same text reads whole.
    LoadProgress progress;
    CancellingSource source(text, text.size() + 1, progress);
    ProgressReadBuffer counted(source, progress, text.size());
    std::ifstream stream;
    static_cast<std::ios&>(stream).rdbuf(&counted);
    std::unique_ptr<Resource> read = StudioCircuitParser(&circuitFactory).read(stream, text.size()).take();
    ASSERT_NE(dynamic_cast<Circuit*>(read.get()), nullptr);
    EXPECT_EQ(static_cast<Circuit&>(*read).items.size(), 3000u);
}

TEST_F(CancelledCircuitReadTest, ALoadCancelledBeforeItStartsGivesNothingAndSaysSo) {
    ostrel_test::TempDir dir;
    ostrel_test::writeFile(dir / "main.yml", circuitText());
    ostrel_test::LogCapture log{ostrel::INFO};
    LoadProgress progress;
    progress.cancel();
    StudioCircuitParser parser(&circuitFactory);
    EXPECT_EQ(resourceService.load(parser, (dir / "main.yml").string(), &progress), nullptr);
    EXPECT_TRUE(log.contains("Loading of " + (dir / "main.yml").string() + " cancelled."));
    EXPECT_FALSE(log.contains("ERROR"));
}

} // namespace
