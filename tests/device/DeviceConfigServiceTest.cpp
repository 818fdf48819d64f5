/*
 * Checks how the selections in a device's configuration turn into log files, register values, plot
 * buffers and scope settings. The usual path is to save documents into the bench's project, name
 * them in the configuration, call the service with the unit's serial and look at the outcome.
 * Tests that read registers boot the unit first, then flush and poll, since values travel to it
 * through a queue. The logging tests do without a booted unit.
 */
#include "DeviceBench.h"
#include "device/controller/HILDeviceController.h"
#include "device/signals/ReadListConfigurator.h"
#include "support/DecimalCommaLocale.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using ostrel_test::DeviceBench;
using ostrel_test::waitFor;

namespace {

// Each test gets its own fixture object, and with it a fresh project folder and unit. The bench
// has to be declared before the reference into it.
class DeviceConfigServiceTest : public testing::Test {
protected:
    const std::string serial = ostrel_test::UnitStack::kSerial;
    DeviceBench bench;
    DeviceConfigService& service = bench.service;
};

// Reads the simulated unit directly, past the controller, so it shows what has really arrived. An
// empty result compares unequal to any number, so polling with it just keeps waiting.
std::optional<std::uint32_t> unitRegister(DeviceBench& bench, std::uint32_t address) {
    return bench.stack.unit->registerValue(address);
}

} // namespace

TEST_F(DeviceConfigServiceTest, LogFilesAreNumberedUnlessOverwritten) {
    bench.configuration().logSetupName = "run";
    service.configLogUrl(serial);
    EXPECT_EQ(bench.configuration().logName, "run");
    const std::string folder = bench.projects.getProject(DeviceBench::kProject).path.getUrl();
    EXPECT_EQ(bench.configuration().logFileUrl, folder + "/log/run.oslog");

    // An existing run.oslog pushes the name to run1, and an existing run1.oslog pushes it on to
    // run2. The first file carries no number.
    ostrel_test::writeFile(bench.folder / "log" / "run.oslog", "");
    service.configLogUrl(serial);
    EXPECT_EQ(bench.configuration().logName, "run1");
    ostrel_test::writeFile(bench.folder / "log" / "run1.oslog", "");
    service.configLogUrl(serial);
    EXPECT_EQ(bench.configuration().logName, "run2");
    EXPECT_EQ(bench.configuration().logFileUrl, folder + "/log/run2.oslog");

    // With overwriting on, the plain name comes back although run.oslog exists.
    bench.configuration().logOverwrite = true;
    service.configLogUrl(serial);
    EXPECT_EQ(bench.configuration().logName, "run");
    EXPECT_EQ(bench.configuration().logFileUrl, folder + "/log/run.oslog");
}

// The match is exact: "true" and "1 " with its trailing space do not count as on. Missing has the
// right text but is no signal of the build, so only Pulse and Ramp are left.
TEST_F(DeviceConfigServiceTest, OnlyTheTextOneEnablesASignalTheBuildKnows) {
    bench.saveLogSetup(
        "run", {{"Ramp", "1"}, {"Vout", "0"}, {"Gain", "true"}, {"GainEcho", "1 "}, {"Pulse", "1"}, {"Missing", "1"}});
    EXPECT_EQ(service.getEnabledSignals(serial, "run"), (std::vector<std::string>{"Pulse", "Ramp"}));
    EXPECT_TRUE(service.getEnabledSignals(serial, "absent").empty());

    // Logging with a setup none of whose signals the build has is switched off
    // and opens nothing.
    bench.saveLogSetup("ghosts", {{"Missing", "1"}});
    bench.configuration().logSetupName = "ghosts";
    bench.configuration().logEnabled = true;
    service.loadLogConfiguration(serial);
    EXPECT_FALSE(bench.configuration().logEnabled);
    EXPECT_FALSE(std::filesystem::exists(bench.folder / "log" / "ghosts.oslog"));
}

TEST_F(DeviceConfigServiceTest, ConfigurationValuesAndTheBuildsDefaults) {
    // Two of the four values survive. "abc" has no number to read and 1e999 overflows a double, so
    // both are left out, while " 12 volts" gives 12 from its leading number.
    bench.saveConfiguration("fast", {{"Gain", "4.5"}, {"Vout", "abc"}, {"Ramp", " 12 volts"}, {"Pulse", "1e999"}});
    const auto fast = service.getConfigurationSignals(serial, "fast");
    EXPECT_EQ(fast.size(), 2u);
    EXPECT_DOUBLE_EQ(fast.at("Gain"), 4.5);
    EXPECT_DOUBLE_EQ(fast.at("Ramp"), 12.0);

    // "default" and the empty name both mean the defaults in the bench's interface.yml. A name the
    // project lacks gives no values at all instead of falling back to them.
    const auto defaults = service.getConfigurationSignals(serial, "default");
    EXPECT_EQ(defaults, service.getConfigurationSignals(serial, ""));
    EXPECT_DOUBLE_EQ(defaults.at("Gain"), 3.0);
    EXPECT_TRUE(service.getConfigurationSignals(serial, "absent").empty());
}

TEST_F(DeviceConfigServiceTest, ParameterValuesReachTheUnitAndRejectedOnesAreNotSent) {
    ASSERT_TRUE(bench.bootAndLoad());
    // The register holds the gain times 65535, so 4 arrives as 262140. Unknown is not in the build
    // and must not keep Gain from being sent.
    bench.saveConfiguration("fast", {{"Gain", "4"}, {"Unknown", "1"}});
    bench.configuration().parameterConfiguration = "fast";
    service.loadParameterConfiguration(serial);
    ASSERT_TRUE(bench.flush());
    EXPECT_TRUE(waitFor([&] { return unitRegister(bench, ostrel_test::kGain) == 4u * 65535u; }));

    // The register is changed behind the parameter's back, so that re-sending its
    // old value would show.
    bench.sync([&] { bench.controller().writeRawSignal("Gain", 7 * 65535); });
    ASSERT_TRUE(bench.flush());
    ASSERT_TRUE(waitFor([&] { return unitRegister(bench, ostrel_test::kGain) == 7u * 65535u; }));
    // A gain far outside what the register holds: the parameter refuses it, and
    // nothing is sent.
    bench.saveConfiguration("wild", {{"Gain", "1e9"}});
    bench.configuration().parameterConfiguration = "wild";
    // Capturing starts before the load so that the rejection message is caught.
    ostrel_test::LogCapture log(ostrel::PEEK);
    service.loadParameterConfiguration(serial);
    // That nothing was sent can only be checked once anything that might have been sent has
    // arrived, so requests and frames are drained twice before the register is read.
    ASSERT_TRUE(bench.flush());
    bench.sync([] {});
    ASSERT_TRUE(bench.flush());
    EXPECT_EQ(unitRegister(bench, ostrel_test::kGain), 7u * 65535u);
    EXPECT_TRUE(log.contains("rejected for signal Gain")) << log.text();
}

// The toolkit gives the process the user's locale; in German a comma separates the decimals. A saved value and a
// plot's time span are still read with their point.
TEST(DeviceConfigServiceLocaleTest, SavedNumbersReachTheUnitAndThePlotsInFullInAGermanLocale) {
    // Declared before the bench, so the locale is in force while the project is written and loaded
    // and is given back last.
    ostrel_test::DecimalCommaLocale german;
    DeviceBench bench;
    const std::string serial = ostrel_test::UnitStack::kSerial;
    ASSERT_TRUE(bench.bootAndLoad());
    // 163838 / 65535 in the gain's fixed point.
    bench.saveConfiguration("fine", {{"Gain", "2.5000076295109483"}});
    bench.configuration().parameterConfiguration = "fine";
    bench.service.loadParameterConfiguration(serial);
    ASSERT_TRUE(bench.flush());
    EXPECT_TRUE(waitFor([&] { return unitRegister(bench, ostrel_test::kGain) == 163838u; }))
        << unitRegister(bench, ostrel_test::kGain).value_or(0);

    // The status stream brings a sample every 25.6 us; each plot keeps the newest time span of them.
    bench.saveMonitor("plots", {{"Plot", "wide", "Ramp", {{"TimeSpan", "1.5e-3"}}},
                                {"Plot", "short", "Ramp", {{"TimeSpan", "0.0005"}}}});
    // Read with a decimal comma, these spans would come out as 1 and 0 seconds. The monitor is
    // loaded before the run starts, so the plots collect from its beginning.
    bench.service.setMonitor(serial, "plots");
    bench.service.loadMonitorConfiguration(serial);
    bench.sync([&] { bench.controller().startRun(); });
    // An empty buffer gives -1, which fails the lower bounds below instead of slipping through the
    // upper ones.
    const auto span = [&](const std::string& plot) {
        const auto buffer = bench.application().getSignalBuffer(plot);
        return buffer->times.empty() ? -1.0 : buffer->times.back() - buffer->times.front();
    };
    // The bench's unit is stepped, so its time moves only by these advances of 100 us. The run
    // goes on to 3 ms, twice the wider span, so that older samples have to be dropped.
    ASSERT_TRUE(waitFor([&] {
        bench.stack.unit->advance(std::chrono::microseconds(100));
        const auto buffer = bench.application().getSignalBuffer("wide");
        return !buffer->times.empty() && buffer->times.back() >= 3e-3;
    }));
    // Samples lie one period apart, so a full buffer falls short of its span by less than a
    // period: 1.5 ms holds 58 whole periods, or 1.4848 ms, and 0.5 ms holds 19, or 0.4864 ms.
    constexpr double period = 25.6e-6;
    EXPECT_GT(span("wide"), 1.5e-3 - period);
    EXPECT_LE(span("wide"), 1.5e-3);
    EXPECT_GT(span("short"), 0.0005 - period);
    EXPECT_LE(span("short"), 0.0005);
}

TEST_F(DeviceConfigServiceTest, ExecutionSpeedWordsIncludingTheSlowest) {
    ASSERT_TRUE(bench.bootAndLoad());
    // For 1 to 8 the expected words carry the index in the high byte and 2^index - 1 in the low
    // one: 3 gives 0x03 and 0x07, 8 gives 0x08 and 0xFF. Index 9 lies past the last step and gives
    // 0, as index 0 does.
    for (const auto& [index, word] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 0x0307}, {7, 0x077F}, {8, 0x08FF}, {0, 0}, {9, 0}}) {
        bench.configuration().executionSpeed = index;
        service.setExecutionIndex(serial);
        ASSERT_TRUE(bench.flush());
        // The word is copied by an init capture because a C++17 lambda cannot capture a structured
        // binding directly.
        EXPECT_TRUE(waitFor([&, word = word] { return unitRegister(bench, ostrel_test::kTimingControl) == word; }))
            << index;
    }
}

TEST_F(DeviceConfigServiceTest, LoggingStartsIntoTheNextFreeLogFile) {
    bench.saveLogSetup("run", {{"Ramp", "1"}, {"Vout", "1"}});
    bench.configuration().logSetupName = "run";
    bench.configuration().logEnabled = true;
    // The plain name is taken in advance, so the recording must go to run1.
    ostrel_test::writeFile(bench.folder / "log" / "run.oslog", "");
    bench.configuration().logSizeLimitGB = 2;
    service.loadLogConfiguration(serial);
    EXPECT_TRUE(bench.application().isLogging());
    // The limit is selected in units of 2^30 bytes, so 2 becomes 2147483648.
    EXPECT_EQ(bench.application().getLogSizeLimit(), std::uint64_t{2} << 30);
    EXPECT_EQ(bench.configuration().logName, "run1");
    EXPECT_TRUE(std::filesystem::exists(bench.folder / "log" / "run1.oslog"));

    // Switched off in the selections: logging stops.
    bench.configuration().logEnabled = false;
    // The same call both starts and stops, depending on logEnabled.
    service.loadLogConfiguration(serial);
    EXPECT_FALSE(bench.application().isLogging());
}

TEST_F(DeviceConfigServiceTest, TheLogSizeLimitIsClampedInsteadOfWrappingAround) {
    bench.saveLogSetup("run", {{"Ramp", "1"}});
    bench.configuration().logSetupName = "run";
    bench.configuration().logEnabled = true;
    // The selection is shifted left by 30 to get bytes, so from 2^34 on the result no longer fits
    // 64 bits. 2^34 + 3 would wrap to a believable 3 * 2^30; clamping has to come before the
    // shift.
    constexpr std::uint64_t most = DeviceConfiguration::kMaxLogSizeLimitGB << 30;
    const struct {
        std::uint64_t gigabytes;
        std::uint64_t bytes;
    } cases[] = {
        {1, std::uint64_t{1} << 30},
        {DeviceConfiguration::kMaxLogSizeLimitGB, most},
        {DeviceConfiguration::kMaxLogSizeLimitGB + 1, most},
        {std::uint64_t{1} << 34, most}, // shifted unclamped: 0, no limit at all
        {(std::uint64_t{1} << 34) + 3, most},
        {~std::uint64_t{0}, most},
    };
    for (const auto& c : cases) {
        bench.configuration().logSizeLimitGB = c.gigabytes;
        service.loadLogConfiguration(serial);
        EXPECT_EQ(bench.application().getLogSizeLimit(), c.bytes) << c.gigabytes;
        // Stopped after each case, so the next one starts a recording with its own limit.
        bench.application().stopLogging();
    }
}

TEST_F(DeviceConfigServiceTest, TheFirstRecordingOfAProjectMakesItsLogFolderAndOneThatCannotStartStaysOff) {
    bench.saveLogSetup("run", {{"Ramp", "1"}});
    bench.configuration().logSetupName = "run";
    bench.configuration().logEnabled = true;
    // The folder is removed so that the service has to make it before it can open the file.
    std::filesystem::remove_all(bench.folder / "log");
    service.loadLogConfiguration(serial);
    EXPECT_TRUE(bench.application().isLogging());
    EXPECT_TRUE(std::filesystem::exists(bench.folder / "log" / "run.oslog"));
    bench.application().stopLogging();

    // The log folder's place is taken by a file: nothing can be recorded, logging is not left on, and the warning
    // says why.
    std::filesystem::remove_all(bench.folder / "log");
    // A plain file under the folder's name keeps the folder from being created. Its text is
    // compared at the end to show that the failed start left it alone.
    ostrel_test::writeFile(bench.folder / "log", "not a folder");
    ostrel_test::LogCapture log(ostrel::PEEK);
    service.loadLogConfiguration(serial);
    EXPECT_FALSE(bench.application().isLogging());
    EXPECT_TRUE(log.contains("[WARNING]")) << log.text();
    EXPECT_TRUE(log.contains("(its folder " + (bench.folder / "log").string() + " is a file, not a folder)"))
        << log.text();
    EXPECT_EQ(ostrel_test::readFile(bench.folder / "log"), "not a folder");
}

TEST_F(DeviceConfigServiceTest, AScopeOfALogSetupTheProjectLacksCapturesNothingButStarts) {
    ASSERT_TRUE(bench.bootAndLoad());
    // A name left from an earlier scope, which must be cleared and not kept when the requested
    // setup does not exist.
    bench.configuration().scopeLogSetupName = "old";
    DeviceConfigService::DeviceScopeConfig config;
    config.logSetup = "absent";
    config.timeSpan = 2e-5;
    config.rateIndex = 3;
    std::string refusal;
    EXPECT_TRUE(service.triggerScope(serial, config, &refusal)) << refusal;
    EXPECT_EQ(bench.configuration().scopeLogSetupName, "");
    EXPECT_DOUBLE_EQ(bench.configuration().scopeDuration, 2e-5);
    EXPECT_EQ(bench.configuration().scopeDecimation, 3u);
    EXPECT_TRUE(bench.application().isScopeRunning());
    EXPECT_TRUE(bench.application().getScopeData()->names.empty());

    // A refused start changes none of the selections.
    config.timeSpan = std::numeric_limits<double>::quiet_NaN();
    // NaN compares false with every number, so a check that only rejects values below or above a
    // limit would let it pass. The duration must still be the 2e-5 of the accepted start.
    EXPECT_FALSE(service.triggerScope(serial, config, &refusal));
    EXPECT_NE(refusal.find("time span"), std::string::npos);
    EXPECT_DOUBLE_EQ(bench.configuration().scopeDuration, 2e-5);
}
