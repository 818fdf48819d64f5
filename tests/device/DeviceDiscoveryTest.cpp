/*
 * Plugs simulated units into a fake bus and checks what discovery makes of them. Changes on the
 * bus reach the registry at the next poll(), so the tests alternate bus calls with polls and then
 * look units up by serial number. Around the registry they check the explorer's entries, the names
 * saved to the configuration file, the cached tabs and the recordings. The last part replaces
 * direct polls with the timed tick, whose clock the tests advance by hand.
 */
#include <gtest/gtest.h>

#include "DeviceRegistryFixture.h"
#include "TestDesign.h"
#include "UnitStack.h"
#include "app/NavigationService.h"
#include "device/HILDeviceDataApplication.h"
#include "device/controller/HILDeviceController.h"
#include "platform/SimulatedImageUnit.h"
#include "support/LogCapture.h"

#include <chrono>
#include <filesystem>
#include <sys/stat.h>

// The studio's navigation service fits what unit removal needs of it.
template class DeviceNavigationOf<NavigationService>;

using ostrel_test::DeviceRegistryFixture;
using Path = std::vector<std::string>;
using ostrel_test::waitFor;

namespace {

class DeviceDiscoveryTest : public DeviceRegistryFixture {
protected:
    DeviceDiscoveryTest() {
        // Set in the constructor so that it is in place before a test adds its first bridge. With
        // a stepped clock the tests move a unit's time themselves, through advance().
        bus.setUnitFactory([](const std::string& serial) {
            return std::make_unique<ostrel::platform::SimulatedImageUnit>(
                serial, ostrel::platform::SimulatedImageUnit::Clock::Stepped);
        });
        imagePath = (dir / "Ostrel.bin").string();
        ostrel_test::writeFile(imagePath, ostrel_test::testImage().encode());
    }

    // Boots the unit with the test design and starts it running.
    bool bootAndRun(HILDeviceController& unit) {
        unit.runSyncRequest([&] { unit.changeSignalTables(ostrel_test::fillTranslator); }, "tables");
        unit.runSyncRequest([&] { unit.bootImage(imagePath); }, "load project");
        // The boot request returning does not mean the unit is loaded, so state 2 is waited for
        // before the run is requested. A unit that never gets there gives false instead of being
        // started.
        if (!waitFor([&] { return unit.getDeviceState().state == 2; })) {
            return false;
        }
        unit.runSyncRequest([&] { unit.startRun(); }, "run");
        return unit.getDeviceState().state == 4;
    }

    std::unordered_map<std::string, std::string> savedNames() {
        // A second controller reads the file again, so the names come from disk and not from the
        // configuration held in memory.
        ApplicationConfigController reread(resourceService, configPath(), "");
        reread.load();
        return reread.config->deviceNames;
    }

    std::string imagePath;
};

} // namespace

TEST_F(DeviceDiscoveryTest, PluggedUnitsAreRegisteredNamedAndSavedThenRemovedWhenUnplugged) {
    bus.addBridge("SIM00001");
    poll();
    // The pointer is kept to show later, by comparing addresses, that another unit's arrival does
    // not rebuild this one.
    Device* first = device("SIM00001");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "NewDevice");
    EXPECT_EQ(first->serialNumber, "SIM00001");
    ASSERT_NE(first->controller, nullptr);
    ASSERT_NE(first->application, nullptr);
    EXPECT_EQ(first->application->getState().serialNumber, "SIM00001");
    EXPECT_EQ(explorer.count("addDevice"), 1u);
    EXPECT_EQ(explorer.statusIcons[(Path{"devices", "SIM00001"})], "green");

    bus.addBridge("SIM00002");
    poll();
    ASSERT_NE(device("SIM00002"), nullptr);
    // "NewDevice" is already taken by the first unit, so the numbered names begin.
    EXPECT_EQ(device("SIM00002")->name, "device1");
    EXPECT_EQ(device("SIM00001"), first) << "a unit still plugged is not built again";

    const auto names = savedNames();
    EXPECT_EQ(names.at("SIM00001"), "NewDevice");
    EXPECT_EQ(names.at("SIM00002"), "device1");
    struct stat info {};
    ASSERT_EQ(::stat(configPath().c_str(), &info), 0);
    // The mask keeps the permission bits alone: 0600 lets the owner read and write and gives
    // nobody else access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    bus.unplug("SIM00001");
    poll();
    EXPECT_EQ(device("SIM00001"), nullptr);
    EXPECT_NE(device("SIM00002"), nullptr);
    EXPECT_EQ(explorer.count("removeDevice"), 1u);
    // The name stays with the serial number, so the unit comes back under it.
    bus.replug("SIM00001");
    poll();
    ASSERT_NE(device("SIM00001"), nullptr);
    EXPECT_EQ(device("SIM00001")->name, "NewDevice");
}

TEST_F(DeviceDiscoveryTest, AUnitPluggedBackBeforeTheNextPollGetsAFreshLink) {
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "idle");
        // The first pass leaves its unit registered, so the second needs its own serial number,
        // and its unit is therefore named "device1".
        const std::string serial = running ? "SIM00002" : "SIM00001";
        bus.addBridge(serial);
        poll();
        ASSERT_NE(device(serial), nullptr);
        // Usable only until the poll after the replug, which builds the unit anew. The new
        // controller is fetched from the registry again.
        HILDeviceController* old = device(serial)->controller.get();
        if (running) {
            ASSERT_TRUE(bootAndRun(*old));
        }
        const std::size_t added = explorer.count("addDevice");

        bus.unplug(serial);
        if (running) {
            // A running unit finds out by itself; an idle one has no traffic to tell it.
            ASSERT_TRUE(waitFor([&] { return old->getDeviceState().lost; }));
        }
        // The serial number is back before discovery looks, so the list of serial numbers alone
        // shows no change. The unit must still be rebuilt, because its old handle is dead.
        bus.replug(serial);
        EXPECT_FALSE(bus.bridge(serial)->isOpen()) << "the old handle died with the unplug";
        poll();
        ASSERT_NE(device(serial), nullptr);
        EXPECT_EQ(explorer.count("addDevice"), added + 1) << "built anew";
        EXPECT_TRUE(bus.bridge(serial)->isOpen()) << "by a fresh link";
        EXPECT_EQ(device(serial)->name, running ? "device1" : "NewDevice");
        HILDeviceController& fresh = *device(serial)->controller;
        EXPECT_FALSE(fresh.getDeviceState().lost);
        EXPECT_TRUE(bootAndRun(fresh)) << "the new link reaches the unit";

        poll();
        EXPECT_EQ(explorer.count("addDevice"), added + 1) << "a sound link is kept";
    }
}

TEST_F(DeviceDiscoveryTest, UnpluggingARecordingUnitClosesItsLogBeforeTheUnitIsTakenOut) {
    bus.addBridge("SIM00001");
    poll();
    Device* unit = device("SIM00001");
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(bootAndRun(*unit->controller));
    // As the device tab does: stop, choose the signals, then run again.
    unit->controller->runSyncRequest([&] { unit->controller->stopRun(); }, "stop");
    const std::string path = (dir / "unplugged.oslog").string();
    unit->application->configureStatusReadList({"Ramp"});
    ASSERT_TRUE(unit->application->configureLogBuffer({"Ramp"}, path));
    unit->application->startLogging();
    unit->controller->runSyncRequest([&] { unit->controller->startRun(); }, "run");
    auto* simulated = dynamic_cast<ostrel::platform::SimulatedImageUnit*>(&bus.bridge("SIM00001")->unit());
    ASSERT_NE(simulated, nullptr);
    // The clock is stepped only once the unit runs and streams with both addresses in its read
    // list.
    ASSERT_TRUE(waitFor([&] {
        return simulated->running() && simulated->streaming() && simulated->readListAddresses().size() == 2;
    })) << "Ramp and the time";
    ostrel_test::SampleRecorder recorder;
    unit->controller->addMultiSignalListener(&recorder);
    simulated->advance(std::chrono::microseconds(200));
    // Waiting for three samples makes sure data was flowing before the unplug, which the size
    // check below relies on.
    const bool streamed = waitFor([&] { return recorder.count() >= 3; });
    // Removed before the assertion, because a failed assertion leaves the test at once and would
    // destroy the recorder while it is still registered.
    unit->controller->removeMultiSignalListener(&recorder);
    ASSERT_TRUE(streamed);

    // Starts before the unplug so that the message cannot slip by unseen.
    ostrel_test::LogCapture capture(ostrel::PEEK);
    bus.unplug("SIM00001");
    // No poll has run since the unplug: the recording ends without discovery's help.
    ASSERT_TRUE(waitFor([&] { return capture.contains("Recording on unit SIM00001 stopped"); }));
    EXPECT_FALSE(unit->application->isLogging());
    EXPECT_TRUE(unit->application->getState().lost);
    const std::uintmax_t size = std::filesystem::file_size(path);
    // The records follow the first 13 bytes and take 16 bytes each. Three records would make 61
    // bytes, and 61 - 13 = 48 divides evenly; a record cut short would leave a remainder.
    EXPECT_EQ((size - (8 + 5)) % 16, 0u) << "whole records only";
    EXPECT_GT(size, 8u + 5u);

    poll();
    EXPECT_EQ(device("SIM00001"), nullptr);
    // Taking the unit out must not write to the closed log again.
    EXPECT_EQ(std::filesystem::file_size(path), size);
}

TEST_F(DeviceDiscoveryTest, AFailedListingTearsNothingDown) {
    bus.addBridge("SIM00001");
    poll();
    Device* unit = device("SIM00001");
    ASSERT_NE(unit, nullptr);

    // Each failure is used up by one poll: first the count fails, then the descriptions. Neither
    // may be taken for an empty bus, so the same unit object stays and nothing is added or
    // removed.
    bus.failNextCounts(1);
    poll();
    bus.failNextDescriptions(1);
    poll();
    EXPECT_EQ(device("SIM00001"), unit);
    EXPECT_EQ(explorer.count("removeDevice"), 0u);
    EXPECT_EQ(explorer.count("addDevice"), 1u);
}

TEST_F(DeviceDiscoveryTest, NewNamesSkipEveryNameInUseAndStoredNamesAreKept) {
    // OTHER1 and OTHER2 are never plugged in, yet their names stay reserved. C therefore skips
    // "NewDevice" and "device1" and gets "device2", and D gets "device3".
    configController.config->deviceNames = {
        {"OTHER1", "NewDevice"}, {"OTHER2", "device1"}, {"BENCH", "bench"}, {"SECOND", "bench"}, {"BLANK", ""}};
    for (const char* serial : {"C", "D", "BENCH", "SECOND", "BLANK"}) {
        bus.addBridge(serial);
    }
    poll();
    EXPECT_EQ(device("C")->name, "device2");
    EXPECT_EQ(device("D")->name, "device3");
    EXPECT_EQ(device("BENCH")->name, "bench");
    // Two serial numbers stored under one name both keep it: uniqueness is enforced for new names
    // only.
    EXPECT_EQ(device("SECOND")->name, "bench");
    // A stored empty name counts as none, so this unit is given the next free one.
    EXPECT_EQ(device("BLANK")->name, "device4");
    const auto names = savedNames();
    EXPECT_EQ(names.at("C"), "device2");
    EXPECT_EQ(names.at("D"), "device3");
    EXPECT_EQ(names.at("BLANK"), "device4");
}

TEST_F(DeviceDiscoveryTest, UnpluggingTheShownUnitLeavesItsTabFirst) {
    bus.addBridge("SIM00001");
    bus.addBridge("SIM00002");
    poll();
    navigation.currentPath = {"devices", "SIM00001"};
    navigation.tabCache.put({"devices", "SIM00001"}, nullptr);
    navigation.tabCache.put({"devices", "SIM00001", "monitor"}, nullptr);
    // This serial number begins with the removed one's text. It must survive, so paths have to be
    // compared element by element and not as joined strings.
    navigation.tabCache.put({"devices", "SIM000011"}, nullptr);
    navigation.tabCache.put({"projects", "demo"}, nullptr);

    bus.unplug("SIM00001");
    poll();
    EXPECT_EQ(navigation.welcomeShown, 1);
    EXPECT_EQ(device("SIM00001"), nullptr);
    EXPECT_FALSE(navigation.tabCache.contains({"devices", "SIM00001"}));
    EXPECT_FALSE(navigation.tabCache.contains({"devices", "SIM00001", "monitor"}));
    EXPECT_TRUE(navigation.tabCache.contains({"devices", "SIM000011"}));
    EXPECT_TRUE(navigation.tabCache.contains({"projects", "demo"}));

    // Another unit's removal leaves the shown tab alone.
    navigation.currentPath = {"projects", "demo"};
    bus.unplug("SIM00002");
    poll();
    // Still 1 from the first removal.
    EXPECT_EQ(navigation.welcomeShown, 1);
    EXPECT_EQ(device("SIM00002"), nullptr);
}

TEST_F(DeviceDiscoveryTest, DiscoveryRearmsItselfEverySecond) {
    discovery->periodicDiscovery();
    bus.addBridge("SIM00001");
    // Makes the bus list the new bridge without running discovery, so the unit stays unregistered
    // until the tick is due.
    loadController->getPlugManager().enumerate();
    EXPECT_EQ(device("SIM00001"), nullptr);
    // One millisecond short of the second; the next step reaches 1000 exactly.
    assets.advance(999);
    EXPECT_EQ(device("SIM00001"), nullptr);
    assets.advance(1);
    EXPECT_NE(device("SIM00001"), nullptr);
    // The tick that ran has scheduled exactly one successor.
    EXPECT_EQ(assets.pending(), 1u);
}

TEST_F(DeviceDiscoveryTest, ATickStillPendingWhenDiscoveryIsGoneDoesNothing) {
    discovery->periodicDiscovery();
    // Destroyed while its tick is still scheduled. The tick comes due at 1000 ms, registers
    // nothing and does not schedule another.
    discovery.reset();
    bus.addBridge("SIM00001");
    loadController->getPlugManager().enumerate();
    assets.advance(1000);
    EXPECT_EQ(device("SIM00001"), nullptr);
    EXPECT_EQ(assets.pending(), 0u);
}

TEST_F(DeviceDiscoveryTest, UnknownSerialsGiveTheDefaultRecord) {
    bus.addBridge("SIM00001");
    poll();
    // Serial numbers match whole and by case: an empty one, a prefix, a lower-case spelling and a
    // unit not plugged in all miss.
    for (const char* serial : {"", "SIM0000", "sim00001", "SIM00002"}) {
        const DeviceDTO dto = deviceService.getDevice(serial);
        EXPECT_EQ(dto.controller, nullptr) << serial;
        EXPECT_EQ(dto.application, nullptr) << serial;
        EXPECT_TRUE(dto.name.empty());
    }
    const DeviceDTO dto = deviceService.getDevice("SIM00001");
    EXPECT_EQ(dto.name, "NewDevice");
    EXPECT_EQ(dto.controller, device("SIM00001")->controller.get());
    // Removing a unit that is not registered removes nothing else.
    loadController->removeDevice("SIM00009");
    EXPECT_NE(device("SIM00001"), nullptr);
}
