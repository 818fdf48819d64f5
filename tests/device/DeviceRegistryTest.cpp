/*
 * Checks that the registry's lookup matches the whole serial number, case included, and gives null
 * otherwise.
 */
#include <gtest/gtest.h>

#include <memory>

#include "device/Device.h"
#include "device/DeviceRegistry.h"

TEST(DeviceRegistry, UnitsAreFoundByExactSerialNumber) {
    DeviceRegistry registry;
    EXPECT_EQ(registry.getDevice("SIM00001"), nullptr);

    auto unit = std::make_unique<Device>();
    unit->serialNumber = "SIM00001";
    unit->name = "bench";
    // Taken before the move, which leaves unit null; the device keeps its address inside the map.
    Device* registered = unit.get();
    registry.devices["SIM00001"] = std::move(unit);

    EXPECT_EQ(registry.getDevice("SIM00001"), registered);
    EXPECT_EQ(registry.getDevice("sim00001"), nullptr);
    EXPECT_EQ(registry.getDevice("SIM0000"), nullptr);
    EXPECT_EQ(registry.getDevice(""), nullptr);

    registry.devices.erase("SIM00001");
    EXPECT_EQ(registry.getDevice("SIM00001"), nullptr);
}
