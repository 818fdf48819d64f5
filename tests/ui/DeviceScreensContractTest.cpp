// The device tab's screen contracts: the link through which a controller reaches its screen, and the records'
// starting values. Including every screen and screen-controller contract also checks that each header compiles on its
// own terms.
#include "ui/ScreenLink.h"
#include "ui/device/DeviceConfigurationScreenBase.h"
#include "ui/device/DeviceConfigurationScreenControllerBase.h"
#include "ui/device/DeviceMonitorScreenBase.h"
#include "ui/device/DeviceMonitorScreenControllerBase.h"
#include "ui/device/DeviceScopeScreenBase.h"
#include "ui/device/DeviceScopeScreenControllerBase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The least a scope screen needs to be instantiable: it has no widget, and it keeps the last state
// it was given so that a test can see what arrived through a link.
class PlainScopeScreen : public DeviceScopeScreenBase {
public:
    void* getShowable() override { return nullptr; }
    void setState(ScopeScreenState& state) override { shown = state; }
    // The view is taken over by value and not kept, so it is destroyed once the call is over.
    void setScopeView(std::unique_ptr<NamedTimedMultiSignalBuffer>) override {}
    ScopeScreenState getState() override { return shown; }
    ScopeScreenState shown;
};

// Follows one link through empty, set, copied, screen destroyed and cleared by hand. The state
// goes in through the link and is read back from the screen itself, which shows that the link
// reaches that very object.
TEST(DeviceScreenContractTest, AScreenLinkTurnsNullWhenItsScreenIsDestroyed) {
    ScreenLink<DeviceScopeScreenBase> link;
    EXPECT_EQ(link.get(), nullptr);
    auto screen = std::make_unique<PlainScopeScreen>();
    link = screen.get();
    ASSERT_EQ(link.get(), screen.get());
    DeviceScopeScreenBase::ScopeScreenState state;
    state.logSetup = "run";
    link->setState(state);
    EXPECT_EQ(screen->shown.logSetup, "run");

    // The copy is made while the screen lives, so both links must turn null by themselves when the
    // screen goes.
    ScreenLink<DeviceScopeScreenBase> copy = link;
    screen.reset();
    EXPECT_FALSE(link);
    EXPECT_EQ(copy.get(), nullptr);
    link = nullptr;
    EXPECT_EQ(link.get(), nullptr);
}

// The flags are joined with ||, so a single one starting as true fails the check.
TEST(DeviceScreenContractTest, RecordsStartEmpty) {
    const DeviceConfigurationScreenBase::ConfigurationScreenState configuration;
    EXPECT_TRUE(configuration.projects.empty());
    EXPECT_FALSE(configuration.booting || configuration.loaded || configuration.running || configuration.spareFlag);
    EXPECT_EQ(configuration.logSizeLimit, 0);
    EXPECT_EQ(configuration.executionSpeed, 0);

    const DeviceMonitorScreenBase::MonitorScreenState monitor;
    EXPECT_FALSE(monitor.enabled || monitor.reload);
    EXPECT_TRUE(monitor.monitorData.items.empty());

    const DeviceScopeScreenBase::ScopeScreenState scope;
    EXPECT_EQ(scope.rateIndex, 0);
    EXPECT_EQ(scope.edge, 0);
    EXPECT_FALSE(scope.running || scope.enabled);
    EXPECT_TRUE(scope.message.empty());
}

} // namespace
