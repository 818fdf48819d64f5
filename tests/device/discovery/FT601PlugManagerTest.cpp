/*
 * Tests the listing of plugged bridges against a simulated bus that can add, unplug and fail on
 * demand. Most tests call enumerate directly, without starting the manager's thread, and then
 * compare the published serial numbers. A listing either replaces the published list or, when the
 * driver fails, leaves it as it was. The last test starts the thread and checks that it polls and
 * that stopping is prompt.
 */
#include <gtest/gtest.h>

#include "device/UnitStack.h"
#include "device/discovery/FT601PlugManager.h"
#include "platform/SimulatedBus.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using ostrel::platform::DriverStatus;
using ostrel::platform::SimulatedBus;
using Serials = std::vector<std::string>;

namespace {

class FT601PlugManagerTest : public ::testing::Test {
protected:
    SimulatedBus bus;
    std::mutex d3xxMutex;
    // Built from the mutex and the bus, so it is declared after them and destroyed first.
    FT601PlugManager manager{d3xxMutex, bus, 0};
};

} // namespace

TEST_F(FT601PlugManagerTest, ListsPluggedBridgesInBusOrderAndDropsUnpluggedOnes) {
    EXPECT_TRUE(manager.enumerate());
    EXPECT_TRUE(manager.getPluggedSerials().empty());

    // Added out of numeric order on purpose, so that a sorted list would fail the comparison.
    bus.addBridge("SIM00002");
    bus.addBridge("SIM00001");
    // A serial number that fills the whole 16-byte field has no terminator and must still be read whole.
    bus.addBridge("0123456789ABCDEF");
    ASSERT_TRUE(manager.enumerate());
    EXPECT_EQ(manager.getPluggedSerials(), (Serials{"SIM00002", "SIM00001", "0123456789ABCDEF"}));

    bus.unplug("SIM00001");
    ASSERT_TRUE(manager.enumerate());
    EXPECT_EQ(manager.getPluggedSerials(), (Serials{"SIM00002", "0123456789ABCDEF"}));
    bus.replug("SIM00001");
    ASSERT_TRUE(manager.enumerate());
    // The replugged bridge is back at its earlier place between the other two, not at the end.
    EXPECT_EQ(manager.getPluggedSerials(), (Serials{"SIM00002", "SIM00001", "0123456789ABCDEF"}));
}

TEST_F(FT601PlugManagerTest, BridgesWithoutSerialNumberAreSkipped) {
    bus.addBridge("");
    bus.addBridge("SIM00001");
    // A bridge without a serial number does not make the listing fail; only its entry is left out.
    ASSERT_TRUE(manager.enumerate());
    EXPECT_EQ(manager.getPluggedSerials(), Serials{"SIM00001"});
}

TEST_F(FT601PlugManagerTest, FailedListingKeepsThePreviousList) {
    bus.addBridge("SIM00001");
    bus.addBridge("SIM00002");
    ASSERT_TRUE(manager.enumerate());

    // A listing can fail at the count or at a description; each is made to fail once, and neither
    // may publish a partial or empty list.
    bus.failNextCounts(1);
    EXPECT_FALSE(manager.enumerate());
    EXPECT_EQ(manager.getPluggedSerials(), (Serials{"SIM00001", "SIM00002"}));

    bus.failNextDescriptions(1, DriverStatus::DeviceBusy);
    EXPECT_FALSE(manager.enumerate());
    EXPECT_EQ(manager.getPluggedSerials(), (Serials{"SIM00001", "SIM00002"}));

    // The next good listing publishes what is there now.
    bus.unplug("SIM00002");
    EXPECT_TRUE(manager.enumerate());
    EXPECT_EQ(manager.getPluggedSerials(), Serials{"SIM00001"});
    // Two good and two failed listings: failed ones count as well.
    EXPECT_EQ(manager.getEnumerationCount(), 4u);
}

TEST_F(FT601PlugManagerTest, VisitSharesTheHandledListBetweenCalls) {
    bus.addBridge("SIM00001");
    manager.enumerate();
    // The callback gets the plugged list to read and the handled list to change; what it assigns
    // to the second is still there on the next visit.
    manager.visitLists([](const Serials& plugged, Serials& known) {
        EXPECT_TRUE(known.empty());
        known = plugged;
    });
    manager.visitLists([](const Serials&, Serials& known) { EXPECT_EQ(known, Serials{"SIM00001"}); });
}

TEST(FT601PlugManagerThreadTest, PollsUntilStoppedAndStopsWithoutWaitingOutThePause) {
    SimulatedBus bus;
    bus.addBridge("SIM00001");
    std::mutex d3xxMutex;
    FT601PlugManager manager(d3xxMutex, bus, FT601PlugManager::kDefaultPeriodMs);
    manager.start();
    ASSERT_TRUE(ostrel_test::waitFor([&] { return manager.getEnumerationCount() != 0; }));
    EXPECT_EQ(manager.getPluggedSerials(), Serials{"SIM00001"});
    // Joins while the thread sits in its five-second pause: the pause is cut short, not waited out.
    manager.stop();
    // Still the one listing seen before the stop: being woken from the pause does not set off
    // another.
    EXPECT_EQ(manager.getEnumerationCount(), 1u);

    // A short period keeps listing.
    FT601PlugManager fast(d3xxMutex, bus, 1);
    fast.start();
    EXPECT_TRUE(ostrel_test::waitFor([&] { return fast.getEnumerationCount() >= 3; }));
}
