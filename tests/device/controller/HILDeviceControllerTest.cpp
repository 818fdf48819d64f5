/*
 * Tests the device controller over a fake transport: its request queue, state report, register
 * writes, read lists, capture arming and error reports. Most tests hand their work to
 * runSyncRequest, which runs it on the controller's write thread and returns once it is done, so
 * the test can then look at locals the work filled by reference. Smaller tests cover the read
 * list's start and stop words, the destruction order of a device record and the stop timer. Since
 * no unit answers, queued bytes stay queued and read backs are fed in by the test.
 */
#include <gtest/gtest.h>

#include "FakeBootableDevice.h"
#include "device/Device.h"
#include "device/HILDeviceDataApplication.h"
#include "device/TestDesign.h"
#include "device/UnitStack.h"
#include "device/controller/HIL1Bootloader.h"
#include "device/controller/HILDeviceController.h"
#include "device/protocol/RegisterWriter.h"
#include "device/signals/ReadListConfigurator.h"
#include "device/signals/SignalReader.h"
#include "device/transport/StreamController.h"
#include "support/LogCapture.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using ostrel_test::FakeBootableDevice;
using ostrel_test::waitFor;

namespace {

// A controller over a fake transport that never boots: requests, state and the write paths that need no unit.
class HILDeviceControllerTest : public ::testing::Test {
protected:
    HILDeviceControllerTest() {
        auto owned = std::make_unique<FakeBootableDevice>();
        // Both plain pointers are taken before the transport is moved into the controller. Moving
        // a unique_ptr hands over the same object, so they stay valid for as long as the
        // controller keeps it.
        device = owned.get();
        auto loader = std::make_unique<HIL1Bootloader>(owned.get());
        controller = std::make_unique<HILDeviceController>(std::move(owned), std::move(loader), "SIM00042", 1 << 20);
    }

    // Signal tables are changed on the write thread, like the other work that touches the
    // controller's state. Tests that use signal names or the speed register call this first.
    void loadTables() {
        controller->runSyncRequest([this] { controller->changeSignalTables(ostrel_test::fillTranslator); }, "load");
    }
    // Runs on the write thread while the test thread polls recorded(), so both take the mutex.
    void record(const std::string& entry) {
        std::lock_guard<std::mutex> guard(mutex);
        order.push_back(entry);
    }
    std::vector<std::string> recorded() {
        std::lock_guard<std::mutex> guard(mutex);
        return order;
    }

    FakeBootableDevice* device = nullptr;
    std::unique_ptr<HILDeviceController> controller;
    std::mutex mutex;
    std::vector<std::string> order;
};

} // namespace

TEST_F(HILDeviceControllerTest, AFreshUnitIsIdle) {
    const HILDeviceStateDTO state = controller->getDeviceState();
    EXPECT_EQ(state.state, 0);
    EXPECT_EQ(state.progress, 0.0);
    EXPECT_EQ(state.elapsedTime, 0.0);
    EXPECT_EQ(state.serialNumber, "SIM00042");
    EXPECT_FALSE(state.scopeRunning);
}

TEST_F(HILDeviceControllerTest, RequestsQueuedDuringAPassRunInTheNextPassAfterTheCurrentOnes) {
    // A and B are queued while the setup pass runs, so they form the next pass. C is queued by A
    // during that pass and has to wait for the one after it, which puts it behind B: A, B, C and
    // not A, C, B.
    controller->runSyncRequest(
        [this] {
            // Everything below lands in the queue while this pass runs.
            controller->addRequest(
                [this] {
                    record("A");
                    controller->addRequest([this] { record("C"); }, "queued by A");
                },
                "A");
            controller->addRequest([this] { record("B"); }, "B");
        },
        "setup");
    // The synchronous call returns after the setup alone; the three recorded requests run later,
    // so their result has to be waited for.
    ASSERT_TRUE(waitFor([this] { return recorded().size() == 3; }));
    EXPECT_EQ(recorded(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(HILDeviceControllerTest, SyncRequestsRethrowAndTheWriteThreadGoesOn) {
    ostrel_test::LogCapture log(ostrel::PEEK);
    // The exception crosses from the write thread to the waiting caller with its type kept.
    EXPECT_THROW(controller->runSyncRequest([] { throw std::invalid_argument("bad value"); }, "write signal"),
                 std::invalid_argument);
    // Nobody waits for this request, so its exception can only be logged. The synchronous request
    // below is queued after it, and once that returns the log line is there to be checked.
    controller->addRequest([] { throw std::runtime_error("lost"); }, "async failure");
    int ran = 0;
    controller->runSyncRequest([&ran] { ++ran; }, "after");
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(log.contains("Request async failure failed: lost"));

    // On the write thread a synchronous request would wait for itself.
    std::string error;
    controller->runSyncRequest(
        [&] {
            // Caught inside the outer request, so that the outer one ends normally and only the
            // nested call's error is examined.
            try {
                controller->runSyncRequest([] {}, "nested");
            } catch (const std::logic_error& e) {
                error = e.what();
            }
        },
        "outer");
    EXPECT_NE(error.find("write thread"), std::string::npos);
}

TEST_F(HILDeviceControllerTest, RequestsOfAGoneOwnerAreDropped) {
    auto owner = std::make_shared<int>(1);
    // The two requests add different amounts, so a wrong total tells which one ran: 1 for the
    // first, 10 for the second, 11 for both.
    std::atomic<int> ran{0};
    controller->runSyncRequest(
        [&] {
            controller->addRequest(
                owner, [&ran] { ++ran; }, "tab request");
            controller->addRequest(
                std::weak_ptr<int>(owner), [&ran] { ran += 10; }, "second");
            // Both requests are already queued at this point. They come up in a later pass, when
            // the last shared owner is gone, so the queue must not keep the owner alive itself.
            owner.reset(); // the tab closes before the next pass
        },
        "queue");
    // An empty synchronous request serves as a barrier: when it returns, the requests queued
    // before it have been run or dropped.
    controller->runSyncRequest([] {}, "drain");
    EXPECT_EQ(ran.load(), 0);

    auto live = std::make_shared<int>(2);
    controller->runSyncRequest([] {}, "drain");
    controller->addRequest(
        live, [&ran] { ++ran; }, "live");
    controller->runSyncRequest([] {}, "drain");
    EXPECT_EQ(ran.load(), 1);
}

TEST_F(HILDeviceControllerTest, DestructionDropsQueuedRequestsWithoutRunningThem) {
    std::atomic<bool> lateRan{false};
    std::atomic<bool> blocking{false};
    // A weak handle that expires as destruction of the controller begins; the blocking request
    // below watches it to know when to let go.
    std::weak_ptr<void> alive = controller->lifetime();
    controller->addRequest(
        [&] {
            blocking = true;
            // Holds the pass until destruction has begun.
            while (!alive.expired()) {
                std::this_thread::yield();
            }
        },
        "block");
    // The blocking request must be running before the next one is queued. Otherwise both could
    // land in the same pass, and the late one would rightly run.
    ASSERT_TRUE(waitFor([&] { return blocking.load(); }));
    controller->addRequest([&] { lateRan = true; }, "late");
    controller.reset();
    EXPECT_FALSE(lateRan.load());
}

TEST_F(HILDeviceControllerTest, ExecutionSpeedWords) {
    loadTables();
    struct Case {
        unsigned long index;
        std::uint32_t word;
    };
    // The high byte of the word is the index and the low byte has that many one bits: 3 gives 0x03
    // and binary 111, so 0x307, and 8 gives 0x8FF. Index 0 and the out-of-range 99 both give 0.
    for (const Case& c : {Case{0, 0}, Case{1, 0x101}, Case{3, 0x307}, Case{7, 0x77F}, Case{8, 0x8FF}, Case{99, 0}}) {
        controller->runSyncRequest([&] { controller->setExecutionIndex(c.index); }, "set speed");
        // Exactly one, because each earlier round confirmed its own write before the loop went on.
        EXPECT_EQ(controller->getRegisterWriter().pendingConfirmations(), 1u);
        bool pending = false;
        // The read back is fed in on the write thread, where the writer's pending entries are also
        // made.
        controller->runSyncRequest(
            [&] {
                // The confirmation waits for exactly this word at the speed register.
                controller->getRegisterWriter().registerRead(Register{ostrel_test::kTimingControl, c.word});
                pending = !controller->writeOperationsCompleted();
            },
            "confirm");
        EXPECT_FALSE(pending) << c.index;
    }
}

TEST_F(HILDeviceControllerTest, WritingAnUnknownSignalLogsAnErrorAndWritesNothing) {
    loadTables();
    ostrel_test::LogCapture log(ostrel::PEEK);
    // Starts as true so that the refusal has to change it; below, the accepted write has to turn
    // it back.
    bool written = true;
    controller->runSyncRequest([&] { written = controller->writeRawSignal("NoSuchSignal", 5); }, "write signal");
    EXPECT_FALSE(written);
    EXPECT_TRUE(log.contains("[ERROR]"));
    EXPECT_TRUE(log.contains("NoSuchSignal"));
    EXPECT_EQ(controller->getStreamController().queuedBytes(), 0u);
    EXPECT_TRUE(controller->writeOperationsCompleted());

    controller->runSyncRequest([&] { written = controller->writeRawSignal("Gain", 5); }, "write signal");
    EXPECT_TRUE(written);
    // A register write frame is 8 bytes and is queued three times: 3 * 8 = 24.
    EXPECT_EQ(controller->getStreamController().queuedBytes(), 24u) << "one frame, three times";
}

TEST_F(HILDeviceControllerTest, ReadListIdsCycleThroughOneToFourteenThenZero) {
    loadTables();
    std::vector<int> ids;
    // Sixteen lists are one more than a full round of fifteen ids, so the run shows 1 to 14, then
    // 0, then 1 again.
    for (int i = 0; i < 16; ++i) {
        controller->runSyncRequest(
            [&] {
                controller->setReadList({{"Ramp"}, 0, true, false, 0.0, 0, ""});
                // Read in the same request that sets the list, so the id belongs to that list.
                ids.push_back(controller->getReadListId());
            },
            "update read list");
    }
    std::vector<int> expected;
    for (int id = 1; id <= 14; ++id) {
        expected.push_back(id);
    }
    expected.push_back(0);
    expected.push_back(1);
    EXPECT_EQ(ids, expected);
}

TEST_F(HILDeviceControllerTest, ACapacityOfFifteenOrFourteenWithTheTimeSlot) {
    loadTables();
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i) {
        twenty.push_back("S" + std::to_string(i));
    }
    struct Case {
        bool withTime;
        std::size_t slots;
        const char* warning;
    };
    // Both cases fill 15 slots. With the time slot, S0 to S13 take 14 and TIME_LO takes the last;
    // without it, S0 to S14 take them all.
    for (const Case& c : {Case{true, 15, "setReadList: 20 signals requested, device holds 14; dropping the rest"},
                          Case{false, 15, "setReadList: 20 signals requested, device holds 15; dropping the rest"}}) {
        // A new capture for each case, so the first case's warning cannot satisfy the check of the
        // second.
        ostrel_test::LogCapture log(ostrel::PEEK);
        std::vector<std::string> list;
        controller->runSyncRequest(
            [&] {
                controller->setReadList({twenty, 0, c.withTime, false, 0.0, 0, ""});
                list = controller->getReadListConfigurator().getSignals();
            },
            "update read list");
        EXPECT_TRUE(log.contains("[WARNING]"));
        EXPECT_TRUE(log.contains(c.warning)) << log.text();
        ASSERT_EQ(list.size(), c.slots);
        EXPECT_EQ(list.front(), "S0");
        EXPECT_EQ(list.back(), c.withTime ? "TIME_LO" : "S14");
    }
}

TEST(ReadListWords, StartAndStopWords) {
    // The first argument becomes that many one bits from bit 8 up, the second sits in bits 4 to 7,
    // the third in bits 0 to 3, and bit 24 is set. For (3, 2, 4) that is 0x1000000 + 0x700 + 0x20
    // + 0x4 = 0x1000724.
    EXPECT_EQ(ReadListConfigurator::startWord(3, 2, 4), 0x1000724u);
    EXPECT_EQ(ReadListConfigurator::startWord(0, 0, 15), 0x100000Fu);
    EXPECT_EQ(ReadListConfigurator::startWord(16, 14, 15), 0x1FFFFEFu);
    // The argument sits in the low bits under a fixed 0xFF00.
    EXPECT_EQ(ReadListConfigurator::stopWord(4), 0xFF04u);
}

namespace {
// Reports through its destructor whether the record's controller pointer was already null when the
// application was destroyed. It holds plain pointers to the record and the flag, so both must
// still be there at that moment.
struct OrderWitness : HILDeviceDataApplication {
    explicit OrderWitness(Device* device, bool* controllerGoneFirst)
        : device(device), controllerGoneFirst(controllerGoneFirst) {}
    ~OrderWitness() override { *controllerGoneFirst = device->controller == nullptr; }
    Device* device;
    bool* controllerGoneFirst;
};
} // namespace

TEST(DeviceRecord, DestroysTheControllerBeforeTheApplication) {
    auto transport = std::make_unique<FakeBootableDevice>();
    auto loader = std::make_unique<HIL1Bootloader>(transport.get());
    // Lives outside the inner block, because the flag is written when the end of that block
    // destroys the record.
    bool controllerGoneFirst = false;
    {
        auto device = std::make_unique<Device>();
        device->serialNumber = "SIM00007";
        device->name = "bench unit";
        device->controller =
            std::make_unique<HILDeviceController>(std::move(transport), std::move(loader), "SIM00007", 1 << 20);
        device->application = std::make_unique<OrderWitness>(device.get(), &controllerGoneFirst);
        device->configuration.projectName = "motor";
        const DeviceDTO dto = device->toDTO();
        EXPECT_EQ(dto.serialNumber, "SIM00007");
        EXPECT_EQ(dto.name, "bench unit");
        EXPECT_EQ(dto.configuration.projectName, "motor");
        // The DTO points at the record's own controller and application, so those pointers are
        // good only while the record lives.
        EXPECT_EQ(dto.controller, device->controller.get());
        EXPECT_EQ(dto.application, device->application.get());
    }
    EXPECT_TRUE(controllerGoneFirst);
}

TEST_F(HILDeviceControllerTest, ATriggerOutsideTheListLeavesNoCaptureArmed) {
    loadTables();
    ostrel_test::LogCapture log(ostrel::PEEK);
    // The trigger is one of the listed signals here, so setting this list arms a capture.
    HILDeviceController::ReadListConfiguration configuration{{"Ramp"}, 0, true, true, 10.0, 0, "Ramp"};
    controller->runSyncRequest([&] { controller->setReadList(configuration); }, "update read list");
    EXPECT_TRUE(controller->getSignalReader().capturing());

    // Only the signals change; the trigger still names Ramp, which now has no slot in the list.
    configuration.signals = {"Vout"};
    controller->runSyncRequest([&] { controller->setReadList(configuration); }, "update read list");
    EXPECT_FALSE(controller->getSignalReader().capturing()) << "the old slot would be read from another signal";
    EXPECT_TRUE(log.contains("trigger signal Ramp is not in the read list"));
}

TEST_F(HILDeviceControllerTest, CommunicationErrorsAreLoggedAndAnUnconfirmedWriteIsKeptForTheUser) {
    struct Case {
        DeviceComErrorListener::ComError code;
        const char* line;
        const char* fault;
    };
    // The order of the cases matters: they share one controller and only the last leaves a write
    // fault, so the first two can expect an empty one.
    for (const Case& c :
         {Case{DeviceComErrorListener::COM_WARNING, "[WARNING] Com WARNING", ""},
          Case{DeviceComErrorListener::COM_ERROR, "[ERROR] Com ERROR", ""},
          Case{DeviceComErrorListener::COM_WRITE_NOT_CONFIRMED,
               "[ERROR] Unit SIM00042: the unit did not confirm the write within 2 s",
               "The unit did not confirm a register write; the link to it may be overloaded or broken."}}) {
        ostrel_test::LogCapture log(ostrel::PEEK);
        controller->comError(c.code);
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        // A communication error alone does not change the unit's state, which stays at idle.
        EXPECT_EQ(controller->getDeviceState().state, 0);
        EXPECT_EQ(controller->getDeviceState().writeFault, c.fault);
    }
    // Of the three errors reported, only the unconfirmed write is counted.
    EXPECT_EQ(controller->getUnconfirmedWrites(), 1u);
}

TEST(StopTimer, CountsRunTimeLessPausesAndNothingWhileStopped) {
    // The timer asks this variable for the time, so the test moves it by hand and never sleeps. It
    // is declared before the timer, whose clock function refers to it.
    StopTimer::Clock::time_point now{};
    StopTimer timer([&now] { return now; });
    EXPECT_EQ(timer.getTimeElapsed(), 0.0);
    timer.start();
    now += std::chrono::milliseconds(5);
    EXPECT_DOUBLE_EQ(timer.getTimeElapsed(), 0.005);
    timer.pause();
    now += std::chrono::milliseconds(50);
    EXPECT_DOUBLE_EQ(timer.getTimeElapsed(), 0.005) << "nothing counts while paused";
    timer.pause(); // a second pause keeps the first pause's start
    timer.resume();
    now += std::chrono::milliseconds(20);
    // 75 ms have passed on the clock: 5 running, 50 paused and 20 running. Only 5 + 20 = 25 ms
    // count. Had the second pause moved the start of the pause, the 50 ms would have been counted
    // too.
    EXPECT_DOUBLE_EQ(timer.getTimeElapsed(), 0.025) << "the paused time does not count";
    timer.stop();
    EXPECT_EQ(timer.getTimeElapsed(), 0.0);
    timer.start();
    now += std::chrono::seconds(2);
    EXPECT_DOUBLE_EQ(timer.getTimeElapsed(), 2.0) << "a new start forgets earlier pauses";
}
