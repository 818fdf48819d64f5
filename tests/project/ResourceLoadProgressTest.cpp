#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/LoadProgress.h"
#include "model/files/ResourceParser.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Circuit.h"
#include "model/resources/Log.h"
#include "model/resources/ResourceDTO.h"
#include "support/LogCapture.h"
#include "support/ProjectStack.h"
#include "support/TempDir.h"

namespace {

using Segments = std::vector<std::string>;

// A document that is the bytes its reader took from the file.
class BytesDocument : public Resource {
public:
    std::string bytes;
};

// Reads a file the way the studio's readers do, all ways mixed: it measures the file by seeking to its end and back,
// then takes single characters, short reads and reads larger than any buffer in turn. After each step it notes the
// fraction done and whether the stream's position agrees with what it has taken. `cancelAfter` bytes into the file
// it cancels the load; a swallowing reader then goes on as if the file had ended there.
class MixedReader : public ResourceParser {
public:
    MixedReader(LoadProgress& progress, std::uint64_t cancelAfter, bool swallow)
        : progress(progress), cancelAfter(cancelAfter), swallow(swallow) {}

    DocumentRead readStream(std::istream& stream, std::uint64_t /*size*/) override {
        auto document = std::make_unique<BytesDocument>();
        std::istream& in = stream;
        const std::streampos start = in.tellg();
        in.seekg(0, std::ios::end);
        measured = static_cast<std::int64_t>(in.tellg());
        in.seekg(start);
        fractions.push_back(progress.fraction());
        const std::vector<std::size_t> steps{1, 7, 3 * 1024 * 1024, 1, 100, 200 * 1024};
        std::vector<char> chunk;
        for (std::size_t i = 0; in; ++i) {
            const std::size_t step = steps[i % steps.size()];
            if (step == 1) {
                const int c = in.get();
                if (c != std::char_traits<char>::eof()) {
                    document->bytes.push_back(static_cast<char>(c));
                }
            } else {
                chunk.resize(step);
                in.read(chunk.data(), static_cast<std::streamsize>(step));
                document->bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
            }
            fractions.push_back(progress.fraction());
            if (in && in.tellg() != std::streampos(static_cast<std::streamoff>(document->bytes.size()))) {
                positionsAgree = false;
            }
            if (document->bytes.size() >= cancelAfter && !progress.isCancelled()) {
                progress.cancel();
                if (!swallow) {
                    // With the bad bit raising, the stream passes the buffer's exception on.
                    in.exceptions(std::ios::badbit);
                }
            }
        }
        taken = document->bytes.size();
        return document;
    }

    LoadProgress& progress;
    const std::uint64_t cancelAfter;
    const bool swallow;
    std::int64_t measured = -1;
    std::vector<double> fractions;
    bool positionsAgree = true;
    std::size_t taken = 0;
};

std::string patternOf(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

class ResourceLoadProgressTest : public testing::Test, public ostrel_test::ProjectStack {
protected:
    ostrel_test::TempDir dir;
};

} // namespace

TEST_F(ResourceLoadProgressTest, ReadingReportsHowFarItHasGotAndHandsOverEveryByteInPlace) {
    const std::string content = patternOf(4 * 1024 * 1024 + 333);
    const std::filesystem::path file = dir / "data.bin";
    ostrel_test::writeFile(file, content);

    LoadProgress progress(0.5);
    MixedReader reader(progress, UINT64_MAX, false);
    std::unique_ptr<ResourceDTO> loaded = resourceService.load(reader, file.string(), &progress);

    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->resource, nullptr);
    EXPECT_TRUE(static_cast<BytesDocument&>(*loaded->resource).bytes == content);
    EXPECT_EQ(reader.measured, static_cast<std::int64_t>(content.size()));
    EXPECT_TRUE(reader.positionsAgree);
    // Measuring the file by its end is no reading; after that the fraction only rises, up to the read share, and
    // reaches 1 only when the load is completed by its owner.
    ASSERT_GT(reader.fractions.size(), 4u);
    EXPECT_EQ(reader.fractions.front(), 0.0);
    for (std::size_t i = 1; i < reader.fractions.size(); ++i) {
        EXPECT_GE(reader.fractions[i], reader.fractions[i - 1]) << i;
    }
    EXPECT_GT(reader.fractions[3], 0.0);
    EXPECT_LT(reader.fractions[3], 0.5);
    EXPECT_DOUBLE_EQ(progress.fraction(), 0.5);
    EXPECT_FALSE(progress.isFinished());
    progress.complete();
    EXPECT_EQ(progress.fraction(), 1.0);
    EXPECT_TRUE(progress.isFinished());
}

TEST_F(ResourceLoadProgressTest, ACancelledLoadStopsReadingAndGivesNoHandle) {
    const std::string content = patternOf(4 * 1024 * 1024);
    const std::filesystem::path file = dir / "data.bin";
    ostrel_test::writeFile(file, content);

    // One reader lets the cancellation through, one takes it for the end of the file and gives what it has.
    for (const bool swallow : {false, true}) {
        SCOPED_TRACE(swallow ? "swallowing reader" : "reader that lets it through");
        LoadProgress progress;
        MixedReader reader(progress, 1, swallow);
        ostrel_test::LogCapture log(ostrel::DEBUG);
        EXPECT_EQ(resourceService.load(reader, file.string(), &progress), nullptr);
        EXPECT_LT(reader.taken, content.size() / 2);
        EXPECT_TRUE(log.contains("Loading of " + file.string() + " cancelled."));
        EXPECT_FALSE(log.contains("Error loading resource"));
        EXPECT_EQ(ostrel_test::readFile(file), content);
    }
}

TEST_F(ResourceLoadProgressTest, TheStudiosReadersGiveTheSameOutcomeWithProgressAsWithout) {
    const std::filesystem::path folder = dir / "demo";
    std::filesystem::create_directories(folder / "circuit");
    std::filesystem::create_directories(folder / "log");
    Circuit circuit;
    for (int i = 0; i < 300; ++i) {
        auto resistor = circuitFactory.createItem("Resistor");
        ASSERT_NE(resistor, nullptr);
        resistor->attributes["Name"] = "R" + std::to_string(i);
        resistor->x = i;
        circuit.items["R" + std::to_string(i)] = *resistor;
    }
    const std::vector<char> circuitBytes = StudioCircuitSerializer().serialize(circuit);
    ostrel_test::writeFile(folder / "circuit" / "big.yml", std::string(circuitBytes.begin(), circuitBytes.end()));
    ostrel_test::writeFile(folder / "circuit" / "broken.yml", "items: [unclosed\n");
    std::string log("\x01\0\0\0\0\0\0\0t\0", 10);
    for (int i = 0; i < 1000; ++i) {
        log += patternOf(16);
    }
    ostrel_test::writeFile(folder / "log" / "run.oslog", log);
    ostrel_test::writeFile(folder / "log" / "damaged.oslog", std::string("\xff\0\0\0\0\0\0\0", 8) + patternOf(64));
    ASSERT_TRUE(projectService.loadProject(folder.string()));

    struct Case {
        Segments path;
        bool document;
    };
    const std::vector<Case> cases{
        {{"projects", "demo", "circuit", "big"}, true},
        {{"projects", "demo", "circuit", "broken"}, false},
        {{"projects", "demo", "log", "run"}, true},
        {{"projects", "demo", "log", "damaged"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.back());
        LoadProgress progress;
        std::unique_ptr<ResourceDTO> withProgress = projectService.loadResource(c.path, &progress);
        std::unique_ptr<ResourceDTO> without = projectService.loadResource(c.path);
        ASSERT_NE(withProgress, nullptr);
        ASSERT_NE(without, nullptr);
        EXPECT_EQ(withProgress->resource != nullptr, c.document);
        EXPECT_EQ(without->resource != nullptr, c.document);
        if (c.document) {
            EXPECT_EQ(withProgress->resource->path.segments, c.path);
        }
        if (c.document && c.path[2] == "circuit") {
            EXPECT_EQ(StudioCircuitSerializer().serialize(*withProgress->resource),
                      StudioCircuitSerializer().serialize(*without->resource));
        }
    }
}

// A log is read by its path: mapped in place, its read reports how far it has got up to the read's share and gives no
// handle once cancelled; a pipe where the log should be, or no file at all, is refused at once as a file that cannot
// be opened, with the reason the user reads.
TEST_F(ResourceLoadProgressTest, ALogReadByItsPathReportsItsReadAndRefusesWhatIsNotAPlainFile) {
    std::string log("\x02\0\0\0\0\0\0\0a\0b\0", 12);
    for (int i = 0; i < 200000; ++i) {
        const double numbers[3] = {static_cast<double>(i), 1.0, -1.0};
        log.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    }
    const std::filesystem::path file = dir / "run.oslog";
    ostrel_test::writeFile(file, log);
    StudioLogParser parser;
    {
        LoadProgress progress(0.5);
        std::unique_ptr<ResourceDTO> loaded = resourceService.load(parser, file.string(), &progress);
        ASSERT_NE(loaded, nullptr);
        const auto* read = dynamic_cast<const Log*>(loaded->resource.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->signals[1].values.size(), 200000u);
        EXPECT_DOUBLE_EQ(progress.fraction(), 0.5);
    }
    {
        LoadProgress progress;
        progress.cancel();
        ostrel_test::LogCapture capture(ostrel::DEBUG);
        EXPECT_EQ(resourceService.load(parser, file.string(), &progress), nullptr);
        EXPECT_TRUE(capture.contains("Loading of " + file.string() + " cancelled.")) << capture.text();
    }
    {
        const std::filesystem::path pipe = dir / "pipe.oslog";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::unique_ptr<ResourceDTO> loaded = resourceService.load(parser, pipe.string());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->resource, nullptr);
        EXPECT_TRUE(loaded->unopened);
        EXPECT_EQ(loaded->refusal, pipe.string() + " is not a plain file (a pipe); nothing is read from it");
    }
    {
        ostrel_test::LogCapture capture(ostrel::DEBUG);
        const std::string absent = (dir / "absent.oslog").string();
        std::unique_ptr<ResourceDTO> loaded = resourceService.load(parser, absent);
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->unopened);
        EXPECT_EQ(loaded->refusal, absent + ": No such file or directory");
        EXPECT_TRUE(capture.contains("Error loading resource: " + absent)) << capture.text();
    }
}

// A log clicked in the explorer is opened once: its size is the open file's, and its read reads that very file, even
// when another file has taken its name since. One that could not be opened is refused with the opening's reason.
TEST_F(ResourceLoadProgressTest, AnOpenedLogIsMeasuredAndReadFromTheFileThatWasOpened) {
    const std::filesystem::path folder = dir / "demo";
    std::filesystem::create_directories(folder / "log");
    const auto logOf = [](int records) {
        std::string bytes("\x01\0\0\0\0\0\0\0t\0", 10);
        for (int i = 0; i < records; ++i) {
            bytes += patternOf(16);
        }
        return bytes;
    };
    const std::string opened = logOf(300);
    ostrel_test::writeFile(folder / "log" / "run.oslog", opened);
    ostrel_test::writeFile(folder / "log" / "gone.oslog", opened);
    ASSERT_TRUE(projectService.loadProject(folder.string()));

    OpenedResource run = projectService.openResourceFile({"projects", "demo", "log", "run"});
    ASSERT_NE(run.file, nullptr);
    EXPECT_EQ(run.size(), static_cast<std::int64_t>(opened.size()));
    // Another recording takes the name between the click and the read.
    ostrel_test::writeFile(folder / "log" / "other.oslog", logOf(7));
    std::filesystem::rename(folder / "log" / "other.oslog", folder / "log" / "run.oslog");
    LoadProgress progress;
    std::unique_ptr<ResourceDTO> loaded = projectService.loadResource(run, &progress);
    ASSERT_NE(loaded, nullptr);
    const auto* log = dynamic_cast<const Log*>(loaded->resource.get());
    ASSERT_NE(log, nullptr) << loaded->refusal;
    EXPECT_EQ(log->signals[0].values.size(), 300u);
    EXPECT_EQ(log->path.segments, (Segments{"projects", "demo", "log", "run"}));

    // Gone between the listing and the click: the open's own words, and no second attempt.
    std::filesystem::remove(folder / "log" / "gone.oslog");
    OpenedResource gone = projectService.openResourceFile({"projects", "demo", "log", "gone"});
    ASSERT_NE(gone.file, nullptr);
    EXPECT_EQ(gone.size(), -1);
    std::unique_ptr<ResourceDTO> refused = projectService.loadResource(gone);
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->unopened);
    EXPECT_EQ(refused->refusal, (folder / "log" / "gone.oslog").string() + ": No such file or directory");

    // Not registered: nothing opened, nothing read.
    OpenedResource unknown = projectService.openResourceFile({"projects", "demo", "log", "unknown"});
    EXPECT_EQ(unknown.file, nullptr);
    EXPECT_EQ(projectService.loadResource(unknown), nullptr);
}
