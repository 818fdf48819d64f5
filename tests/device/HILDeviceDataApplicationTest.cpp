#include <gtest/gtest.h>

#include "UnitStack.h"
#include "core/files/ReadableFile.h"
#include "device/HILDeviceDataApplication.h"
#include "device/signals/ReadListConfigurator.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Log.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using ostrel_test::UnitStack;
using ostrel_test::waitFor;
using namespace std::chrono_literals;
using Names = std::vector<std::string>;

namespace {

std::unique_ptr<Log> readBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    StudioLogParser parser;
    std::unique_ptr<Resource> resource = parser.read(in, std::filesystem::file_size(path)).take();
    return std::unique_ptr<Log>(dynamic_cast<Log*>(resource.release()));
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A booted unit with its data application listening.
class HILDeviceDataApplicationTest : public ::testing::Test {
protected:
    HILDeviceDataApplicationTest() {
        EXPECT_TRUE(stack.bootAndLoad());
        application = std::make_unique<HILDeviceDataApplication>(*stack.controller);
        stack.sync([] {}); // the application is listening from here on
    }
    ~HILDeviceDataApplicationTest() override {
        // As in the registry: the controller, and with it the parse thread, goes first.
        stack.controller.reset();
        application.reset();
    }

    // The list the unit was programmed with, without the time stamp.
    Names unitList() {
        Names names;
        stack.sync([&] { names = stack.controller->getReadListConfigurator().getSignals(); });
        if (!names.empty() && names.back() == "TIME_LO") {
            names.pop_back();
        }
        return names;
    }
    void run() {
        stack.sync([&] { stack.controller->startRun(); });
        ASSERT_TRUE(stack.flush());
        ASSERT_TRUE(waitFor([&] { return stack.unit->streaming() && stack.unit->running(); }));
    }
    // Lets the unit stream until the listeners have seen `count` samples in all.
    void streamUntil(std::size_t count) {
        // Bounded, so that a unit that stops delivering fails the test with the count instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (stack.recorder.count() < count) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the listeners saw " << stack.recorder.count() << " of " << count << " samples";
            stack.unit->advance(step);
            ASSERT_TRUE(waitFor([&] { return stack.recorder.count() > 0; }));
        }
        // The unit's clock stands still now; wait until what it produced has been delivered to the end.
        ASSERT_TRUE(stack.drain());
    }

    UnitStack stack;
    std::unique_ptr<HILDeviceDataApplication> application;
    // How far the unit's clock moves per step of streamUntil.
    std::chrono::microseconds step = 1us;
};

// The same, with every listener of the unit's samples taking them in runs (as the data application does when no
// test recorder is attached), or sample by sample.
class HILDeviceDataApplicationPathTest : public HILDeviceDataApplicationTest,
                                         public ::testing::WithParamInterface<bool> {
protected:
    HILDeviceDataApplicationPathTest() {
        stack.recorder.batches = GetParam();
        if (GetParam()) {
            step = 20us; // several samples per step, so that runs of them reach the parser together
        }
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Deliveries, HILDeviceDataApplicationPathTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "InRuns" : "SampleBySample";
                         });

TEST_F(HILDeviceDataApplicationTest, ChoosesTheReadListFromStatusAndLoggedSignals) {
    application->updateReadList();
    EXPECT_TRUE(application->getReadList().empty());
    EXPECT_TRUE(unitList().empty());

    application->configureStatusReadList({"Vout", "Ramp"});
    EXPECT_EQ(application->getReadList(), (Names{"Vout", "Ramp"}));
    EXPECT_EQ(unitList(), (Names{"Vout", "Ramp"}));

    ASSERT_TRUE(application->configureLogBuffer({"Ramp", "Pulse"}, (stack.dir / "a.oslog").string()));
    application->startLogging();
    application->updateReadList();
    EXPECT_EQ(application->getReadList(), (Names{"Pulse", "Ramp", "Vout"}));
    EXPECT_EQ(unitList(), (Names{"Pulse", "Ramp", "Vout"}));

    application->stopLogging();
    application->updateReadList();
    EXPECT_EQ(application->getReadList(), (Names{"Vout", "Ramp"}));
}

TEST_P(HILDeviceDataApplicationPathTest, KeepsLatestValuesAndWindowedBuffersOfStreamedSignals) {
    application->configureStatusReadList({"Ramp", "Vout"});
    SignalBufferConfiguration narrow{"narrow", "Ramp", 1e-6, true};
    SignalBufferConfiguration wide{"wide", "Ramp", 4e-6, true};
    SignalBufferConfiguration once{"once", "Vout", 2e-6, false};
    application->addSignalBuffer("narrow", narrow);
    application->addSignalBuffer("wide", wide);
    application->addSignalBuffer("once", once);
    EXPECT_EQ(application->getSignalValue("Ramp"), 0.0);
    run();
    streamUntil(500);

    const auto samples = stack.recorder.taken();
    const TimedMultiSignalSample& last = samples.back();
    EXPECT_EQ(application->getSignalValue("Ramp"), last.values[0]);
    EXPECT_EQ(application->getSignalValue("Vout"), last.values[1]);
    EXPECT_EQ(application->getSignalValue("Pulse"), 0.0);

    auto expectWindow = [&](const std::string& name, double span) {
        SCOPED_TRACE(name);
        const auto buffer = application->getSignalBuffer(name);
        ASSERT_FALSE(buffer->times.empty());
        EXPECT_EQ(buffer->times.back(), last.time);
        EXPECT_EQ(buffer->values.back(), last.values[0]);
        EXPECT_LE(last.time - buffer->times.front(), span + 1e-12);
        std::size_t expected = 0;
        for (const auto& sample : samples) {
            expected += last.time - sample.time <= span ? 1 : 0;
        }
        EXPECT_EQ(buffer->times.size(), expected);
        EXPECT_EQ(buffer->values.size(), expected);
    };
    expectWindow("narrow", 1e-6);
    expectWindow("wide", 4e-6);

    // The one-shot buffer filled its first window and then stopped.
    const auto filled = application->getSignalBuffer("once");
    ASSERT_FALSE(filled->times.empty());
    EXPECT_EQ(filled->times.front(), samples.front().time);
    EXPECT_LE(filled->times.back() - filled->times.front(), 2e-6 + 1e-12);
    EXPECT_LT(filled->times.back(), last.time);
    EXPECT_EQ(filled->values.front(), samples.front().values[1]);

    application->removeSignalBuffer("narrow");
    EXPECT_TRUE(application->getSignalBuffer("narrow")->times.empty());
    EXPECT_FALSE(application->getSignalBuffer("wide")->times.empty());
    application->removeAllSignalBuffers();
    EXPECT_TRUE(application->getSignalBuffer("wide")->times.empty());
    EXPECT_TRUE(application->getSignalBuffer("nothing")->times.empty());
}

TEST_P(HILDeviceDataApplicationPathTest, RecordsEverySampleAndTheLogReaderGetsExactValues) {
    const std::string path = (stack.dir / "run.oslog").string();
    application->configureStatusReadList({"Ramp", "Pulse"});
    application->startLogging();
    ASSERT_TRUE(application->configureLogBuffer({"Pulse", "Ramp", "Absent"}, path));
    EXPECT_TRUE(application->getState().logging);
    ostrel_test::LogCapture capture(ostrel::PEEK);
    run();
    streamUntil(300);
    application->stopLogging();
    EXPECT_FALSE(application->getState().logging);

    const auto samples = stack.recorder.taken();
    std::unique_ptr<Log> log = readBack(path);
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->signals.size(), 3u);
    EXPECT_EQ(log->signals[0].name, "Pulse");
    EXPECT_EQ(log->signals[1].name, "Ramp");
    EXPECT_EQ(log->signals[2].name, "Absent");
    ASSERT_EQ(log->signals[0].times.size(), samples.size());
    for (std::size_t k = 0; k < samples.size(); ++k) {
        ASSERT_EQ(log->signals[0].times[k], samples[k].time) << k;
        ASSERT_EQ(log->signals[0].values[k], samples[k].values[1]) << k;
        ASSERT_EQ(log->signals[1].values[k], samples[k].values[0]) << k;
        ASSERT_EQ(log->signals[2].values[k], 0.0) << k;
    }
    // A signal the unit does not stream is recorded as 0.0 and said so once, not once per sample.
    // The line is exactly the documented one, with nothing added after it.
    EXPECT_EQ(countOf(capture.text(), "[WARNING] trimSampleSignals: ID not found: Absent  2  0\n"), 1u)
        << capture.text();
    EXPECT_EQ(countOf(capture.text(), "Error receiving multi signal sample"), 0u);
}

// Run with "overwrite" on records into the file of the log on show from the last run: the recording starts at once,
// into a new file at the log's name, without asking the log to let go of its own (which would hold Run up for a copy
// of the log, or lose it); the log on show keeps its numbers read in place, and the new recording keeps every sample.
TEST_F(HILDeviceDataApplicationTest, ARecordingOverTheLogOnShowStartsWithoutTheLogLettingGoOfItsFile) {
    const std::string path = (stack.dir / "run.oslog").string();
    application->configureStatusReadList({"Ramp"});
    ASSERT_TRUE(application->configureLogBuffer({"Ramp"}, path));
    application->startLogging();
    run();
    streamUntil(400);
    application->stopLogging();
    const std::size_t first = stack.recorder.taken().size();

    DocumentRead answer = StudioLogParser().readOpened(ReadableFile(path), nullptr);

    const std::string refusal = answer.reason();

    std::unique_ptr<Resource> read = answer.take();
    auto* shown = dynamic_cast<Log*>(read.get());
    ASSERT_NE(shown, nullptr) << refusal;
    ASSERT_TRUE(shown->mappedFile) << "the log was read into memory: nothing here tests its mapping";
    ASSERT_EQ(shown->signals[0].values.size(), first);
    const std::vector<double> shownValues(shown->signals[0].values.begin(), shown->signals[0].values.end());

    ASSERT_TRUE(application->configureLogBuffer({"Ramp"}, path, true));
    application->startLogging();
    streamUntil(first + 300);
    application->stopLogging();

    EXPECT_EQ(shown->mappedFile->state(), LeasedMapping::State::Mapped) << "the log on show had to let go";
    EXPECT_TRUE(std::equal(shownValues.begin(), shownValues.end(), shown->signals[0].values.begin(),
                           shown->signals[0].values.end()));
    const auto samples = stack.recorder.taken();
    std::unique_ptr<Log> recorded = readBack(path);
    ASSERT_NE(recorded, nullptr);
    ASSERT_EQ(recorded->signals[0].values.size(), samples.size() - first) << "samples of the new recording were lost";
    for (std::size_t k = first; k < samples.size(); ++k) {
        ASSERT_EQ(recorded->signals[0].times[k - first], samples[k].time) << k;
        ASSERT_EQ(recorded->signals[0].values[k - first], samples[k].values[0]) << k;
    }
}

TEST_F(HILDeviceDataApplicationTest, TrimmingSaysWhatItCannotFindInTheDocumentedWordsOnce) {
    application->configureStatusReadList({"Ramp", "Pulse"});
    ostrel_test::LogCapture capture(ostrel::PEEK);
    TimedMultiSignalSample sample;
    sample.time = 0.5;
    sample.values = {7.0}; // shorter than the read list: Pulse lies beyond it
    for (int round = 0; round < 3; ++round) {
        const TimedMultiSignalSample trimmed = application->trimSampleSignals({"Absent", "Ramp", "Pulse"}, sample);
        EXPECT_EQ(trimmed.values, (std::vector<double>{0.0, 7.0, 0.0}));
        EXPECT_EQ(trimmed.time, 0.5);
    }
    const struct {
        const char* line;
    } lines[] = {
        {"[WARNING] trimSampleSignals: ID not found: Absent  0  0\n"},
        {"[WARNING] trimSampleSignals: Bad list index: Pulse  2  1\n"},
    };
    for (const auto& expected : lines) {
        EXPECT_EQ(countOf(capture.text(), expected.line), 1u) << expected.line << capture.text();
    }
    EXPECT_EQ(countOf(capture.text(), "[WARNING]"), 2u) << capture.text();
}

TEST_F(HILDeviceDataApplicationTest, ARecordingThatCannotStartOrContinueStopsCleanly) {
    ostrel_test::LogCapture capture(ostrel::PEEK);
    application->configureStatusReadList({"Ramp"});
    application->startLogging();
    EXPECT_FALSE(application->configureLogBuffer({"Ramp"}, (stack.dir / "missing" / "x.oslog").string()));
    EXPECT_FALSE(application->isLogging());
    EXPECT_TRUE(capture.contains("Failed to open file for writing"));

    Names tooMany;
    for (int i = 0; i < 65; ++i) {
        tooMany.push_back("S" + std::to_string(i));
    }
    application->startLogging();
    EXPECT_FALSE(application->configureLogBuffer(tooMany, (stack.dir / "many.oslog").string()));
    EXPECT_FALSE(application->isLogging());

    // The size limit ends the recording with a warning and leaves a readable file within the limit.
    const std::string path = (stack.dir / "limited.oslog").string();
    const std::uint64_t limit = 8 + 5 + 100 * 16;
    application->setLogSizeLimit(limit);
    application->startLogging();
    ASSERT_TRUE(application->configureLogBuffer({"Ramp"}, path));
    run();
    streamUntil(200);
    EXPECT_FALSE(application->isLogging());
    EXPECT_TRUE(capture.contains("[WARNING]"));
    EXPECT_TRUE(capture.contains("log size limit"));
    EXPECT_EQ(std::filesystem::file_size(path), limit);
    std::unique_ptr<Log> log = readBack(path);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->signals[0].values.size(), 100u);
    EXPECT_EQ(countOf(capture.text(), "Error receiving multi signal sample"), 0u) << capture.text();
}

TEST_F(HILDeviceDataApplicationTest, UnpluggingWhileRecordingClosesTheLogWithEveryRecordWhole) {
    const std::string path = (stack.dir / "unplugged.oslog").string();
    application->configureStatusReadList({"Ramp", "Pulse"});
    ASSERT_TRUE(application->configureLogBuffer({"Ramp", "Pulse"}, path));
    application->startLogging();
    run();
    streamUntil(150);
    ostrel_test::LogCapture capture(ostrel::PEEK);

    stack.bus.unplug(UnitStack::kSerial);
    // Said once the file is closed.
    ASSERT_TRUE(waitFor([&] {
        return capture.contains("Recording on unit SIM00001 stopped: the link to the unit is broken");
    })) << "the recording is closed, not left open";
    const HILDeviceStateDTO state = application->getState();
    EXPECT_TRUE(state.lost);
    EXPECT_FALSE(state.logging);
    EXPECT_EQ(state.state, 0);

    // Every sample delivered before the loss is in the file, which reads back whole.
    const auto samples = stack.recorder.taken();
    std::unique_ptr<Log> log = readBack(path);
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->signals.size(), 2u);
    ASSERT_EQ(log->signals[0].values.size(), samples.size());
    EXPECT_EQ(std::filesystem::file_size(path), 8 + 5 + 6 + samples.size() * 3 * 8);
    EXPECT_EQ(log->signals[0].values.back(), samples.back().values[0]);
    EXPECT_EQ(log->signals[1].values.back(), samples.back().values[1]);
}

TEST_F(HILDeviceDataApplicationTest, StoppingWhileTheUnitStreamsNeverReportsARefusedRecord) {
    const std::string path = (stack.dir / "stop.oslog").string();
    application->configureStatusReadList({"Ramp"});
    run();
    ostrel_test::LogCapture capture(ostrel::PEEK);
    std::atomic<bool> done{false};
    std::thread clock([&] {
        while (!done.load()) {
            stack.unit->advance(2us);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(application->configureLogBuffer({"Ramp"}, path));
        application->startLogging();
        const std::size_t before = stack.recorder.count();
        ASSERT_TRUE(waitFor([&] { return stack.recorder.count() > before; })) << "a sample meets the recording";
        application->stopLogging();
    }
    done = true;
    clock.join();
    EXPECT_GT(stack.recorder.count(), 0u);
    // A sample delivered while the recording stops is simply not recorded.
    EXPECT_EQ(countOf(capture.text(), "Error receiving multi signal sample"), 0u) << capture.text();
}
