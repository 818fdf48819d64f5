#include "app/DefaultDeviceScreenControllerFactory.h"
#include "app/tabs/DeviceTabController.h"
#include "core/NumberText.h"
#include "device/DeviceBench.h"
#include "model/resources/ApplicationConfig.h"
#include "support/NullAccessoryBuilder.h"
#include "support/qt/QtDecimalCommaLocale.h"
#include "tabs/qt/DeviceScreenTestSupport.h"
#include "tabs/qt/device/QtDeviceConfigurationScreen.h"
#include "tabs/qt/device/QtDeviceTab.h"
#include "tabs/qt/device/QtHighlightPicker.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "ui/device/DeviceConfigurationScreenControllerBase.h"
#include "ui/device/DeviceMonitorScreenControllerBase.h"
#include "ui/device/DeviceScopeScreenControllerBase.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"
#include "widgets/qt/widgets/QtSelectorWidget.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"
#include "widgets/qt/widgets/QtTextEntryWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using ostrel_test::lightTheme;
using tabs_test::ManualClock;
using tabs_test::shown;
using State = DeviceConfigurationScreenBase::ConfigurationScreenState;

namespace {

// Counts the screen's calls; answers each with nothing.
class CountingConfigurationController : public DeviceConfigurationScreenControllerBase {
public:
    void setScreen(DeviceConfigurationScreenBase* given) override { screen = given; }
    void clickLoadProject() override { calls.push_back("loadProject"); }
    void clickLoadConfiguration() override { calls.push_back("loadConfiguration"); }
    void clickLogEnable() override { calls.push_back("logEnable"); }
    void clickOverwriteEnable() override { calls.push_back("overwrite"); }
    void setExecutionSpeed() override { calls.push_back("speed"); }
    void updateParameterConfig() override { calls.push_back("configuration"); }
    void updateLogSetup() override { calls.push_back("logSetup"); }
    void forceUpdate() override {}
    void onUpdate(const HILDeviceStateDTO&) override {}

    DeviceConfigurationScreenBase* screen = nullptr;
    std::vector<std::string> calls;
};

State bootedState() {
    State state;
    state.projects = {"alpha", "beta"};
    state.project = "beta";
    state.loaded = true;
    state.configurations = {"default", "fast"};
    state.configuration = "fast";
    state.logSetups = {"run"};
    state.logSetup = "run";
    state.logSizeLimit = 4;
    return state;
}

class ConfigurationScreenTest : public testing::Test {
protected:
    ManualClock clock;
    CountingConfigurationController controller;
    QtDeviceConfigurationScreen screen{controller, lightTheme(), clock.now()};

    static State loggingState() {
        State logging = bootedState();
        logging.logEnabled = true;
        return logging;
    }

    // The screen of a booted unit that logs, shown and active: where the log size limit is typed.
    void showLogging() {
        State logging = loggingState();
        screen.setState(logging);
        QWidget* page = static_cast<QWidget*>(screen.getShowable());
        page->resize(800, 600);
        ASSERT_NO_FATAL_FAILURE(ostrel_test::showActive(*page));
    }
};

} // namespace

TEST_F(ConfigurationScreenTest, ANewScreenShowsOnlyTheProjectRowWithAnEnabledLoadButton) {
    EXPECT_TRUE(shown(*screen.projectRow));
    for (UIShowable* row : std::initializer_list<UIShowable*>{screen.configurationRow.get(), screen.loggingRow.get(),
                                                              screen.speedRow.get()}) {
        EXPECT_FALSE(shown(*row));
    }
    EXPECT_TRUE(screen.logPanel->isHidden());
    EXPECT_TRUE(screen.projectSelector->getValueList().empty());
    EXPECT_TRUE(screen.projectRow->button->enabled);
    EXPECT_EQ(screen.speedSelector->getValueList(), QtDeviceConfigurationScreen::executionSpeeds());
}

TEST_F(ConfigurationScreenTest, LoadShowsTheBootingArrangementAndLocksOutStatesForTwoSeconds) {
    State idle = bootedState();
    idle.loaded = false;
    screen.setState(idle);
    screen.projectRow->button->leftPressCallback();
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"loadProject"}));
    EXPECT_TRUE(shown(*screen.configurationRow));
    EXPECT_TRUE(shown(*screen.speedRow));
    EXPECT_FALSE(screen.projectRow->button->enabled);
    EXPECT_FALSE(screen.speedSelector->enabled);
    EXPECT_EQ(screen.loggingButton->getIcon(), "switch_off_disabled");

    // 1.9 s later the unit has not said it boots yet: its idle state is dropped.
    clock.millis += 1900;
    screen.setState(idle);
    EXPECT_TRUE(shown(*screen.configurationRow));
    EXPECT_FALSE(screen.projectRow->button->enabled);

    // 2.1 s after the click the unit's word counts again; a boot that failed leaves the project loadable.
    clock.millis += 200;
    screen.setState(idle);
    EXPECT_FALSE(shown(*screen.configurationRow));
    EXPECT_TRUE(screen.projectRow->button->enabled);
    EXPECT_TRUE(screen.projectSelector->enabled);
}

TEST_F(ConfigurationScreenTest, FlagsChooseRowsEnablingAndIcons) {
    State logging = bootedState();
    logging.logEnabled = true;
    logging.logOverwrite = true;
    screen.setState(logging);
    EXPECT_FALSE(screen.logPanel->isHidden());
    EXPECT_TRUE(shown(*screen.logSetupRow));
    EXPECT_TRUE(shown(*screen.overwriteRow));
    EXPECT_EQ(screen.loggingButton->getIcon(), "switch_on");
    EXPECT_TRUE(screen.configurationRow->button->enabled);
    EXPECT_EQ(screen.projectSelector->getValue(), "beta");
    EXPECT_EQ(screen.configurationSelector->getValue(), "fast");
    EXPECT_EQ(screen.logSizeEntry->getText(), "4");
    EXPECT_TRUE(screen.getState().logOverwrite);

    State running = logging;
    running.running = true;
    screen.setState(running);
    EXPECT_FALSE(screen.configurationSelector->enabled);
    EXPECT_FALSE(screen.loggingButton->enabled);
    EXPECT_EQ(screen.overwriteButton->getIcon(), "switch_on_disabled");
    const State read = screen.getState();
    EXPECT_TRUE(read.logEnabled);
    // The disabled icon is not a choice the user can stand by.
    EXPECT_FALSE(read.logOverwrite);

    State noLogging = bootedState();
    screen.setState(noLogging);
    EXPECT_TRUE(screen.logPanel->isHidden());
}

TEST_F(ConfigurationScreenTest, SelectionsFollowTheStateAndTheUsersChoicesAreRead) {
    State state = bootedState();
    state.project = "missing";
    screen.setState(state);
    EXPECT_EQ(screen.projectSelector->getValue(), "alpha");

    // A project chosen but not loaded gives way to the unit's at the next differing state.
    screen.projectSelector->comboBox->setCurrentIndex(1);
    EXPECT_TRUE(controller.calls.empty());
    State next = bootedState();
    next.project = "alpha";
    screen.setState(next);
    EXPECT_EQ(screen.projectSelector->getValue(), "alpha");

    screen.speedSelector->comboBox->setCurrentIndex(3);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"speed"}));
    EXPECT_EQ(screen.getState().executionSpeed, 3);
    screen.configurationSelector->comboBox->setCurrentIndex(0);
    EXPECT_EQ(controller.calls.back(), "configuration");

    // The unit's own speed is shown, without a call back.
    State slowed = next;
    slowed.executionSpeed = 5;
    screen.setState(slowed);
    EXPECT_EQ(screen.speedSelector->getValue(), "1/32");
    EXPECT_EQ(controller.calls.size(), 2u);
}

TEST_F(ConfigurationScreenTest, TheLogSizeEntryStartsAtOneAndKeepsTheLimitInForceForAnythingButAWholeNumber) {
    EXPECT_EQ(screen.logSizeEntry->getText(), "1");
    EXPECT_EQ(screen.getState().logSizeLimit, 1);
    screen.setState(*std::make_unique<State>(bootedState()));
    EXPECT_EQ(screen.logSizeEntry->getText(), "4");
    const struct {
        std::string text;
        std::int64_t limit;
    } cases[] = {{"12", 12},  {" 7 ", 7},         {"  7GB", 4},         {"abc", 4},
                 {"", 4},     {"2.5", 4},         {"2,5", 4},           {"0", 4},
                 {"GB 5", 4}, {"99999999999", 4}, {"1048576", 1048576}, {"1048577", 4}};
    for (const auto& entry : cases) {
        screen.logSizeEntry->setText(entry.text);
        EXPECT_EQ(screen.getState().logSizeLimit, entry.limit) << entry.text;
    }
}

TEST_F(ConfigurationScreenTest, ANegativeLogSizeLimitIsRefusedWithAMessage) {
    ASSERT_NO_FATAL_FAILURE(showLogging());
    QLineEdit* line = screen.logSizeEntry->lineEdit;
    QLabel* message = screen.logSizeRow->messageLabel;
    const auto retype = [&](const QString& text) {
        QTest::mouseClick(line, Qt::LeftButton);
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, text);
    };

    retype("-3");
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text().toStdString(), "The log size limit cannot be negative.");
    // The controller never hears of it: the limit in force stays.
    EXPECT_EQ(screen.getState().logSizeLimit, 4);
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(screen.logSizeEntry->getText(), "4");
    EXPECT_TRUE(message->isVisible());

    retype("6");
    EXPECT_FALSE(message->isVisible());
    EXPECT_EQ(screen.getState().logSizeLimit, 6);

    // An emptied entry is no limit yet, and no mistake either: the limit in force stays, without a word, and the
    // controller's answer with a new limit leaves the entry as the user has it.
    retype("");
    QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_FALSE(message->isVisible());
    EXPECT_EQ(screen.getState().logSizeLimit, 4);
    State one = loggingState();
    one.logSizeLimit = 1;
    screen.setState(one);
    EXPECT_EQ(screen.logSizeEntry->getText(), "");
    QTest::keyClicks(line, "8");
    EXPECT_EQ(screen.getState().logSizeLimit, 8);
}

// What is typed is a limit only when it is wholly a whole number of GB that a unit takes, in a German user's locale
// too; anything else is refused under the entry, and the limit in force is what the controller reads.
TEST_F(ConfigurationScreenTest, ALogSizeLimitThatIsNotWhollyAWholeNumberIsRefusedWithAMessage) {
    ostrel_test::QtDecimalCommaLocale german;
    ASSERT_NO_FATAL_FAILURE(showLogging());
    QLineEdit* line = screen.logSizeEntry->lineEdit;
    QLabel* message = screen.logSizeRow->messageLabel;
    const std::string range = "The log size limit must be a whole number of GB from 1 to 1048576.";
    const struct {
        const char* typed;
        std::string said;
    } cases[] = {
        {"2,5", ostrel::number_text::readTypedWholeNumber("2,5").problem},
        {"2.5", "\"2.5\" is not a whole number."},
        {"7GB", "\"7GB\" is not a number."},
        {"0", range},
        {"2097152", range},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QTest::mouseClick(line, Qt::LeftButton);
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, c.typed);
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(message->text().toStdString(), c.said);
        EXPECT_EQ(screen.getState().logSizeLimit, 4);
        // Confirmed, the entry shows the limit in force again; the reason stays until the next edit.
        QTest::keyClick(line, Qt::Key_Return);
        EXPECT_EQ(screen.logSizeEntry->getText(), "4");
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(screen.getState().logSizeLimit, 4);
    }
}

TEST_F(ConfigurationScreenTest, ALostUnitAndARefusedImageAreSaidOnTheProjectRow) {
    State refused;
    refused.projects = {"alpha"};
    refused.bootError = "The image is not meant for this unit.";
    screen.setState(refused);
    EXPECT_FALSE(screen.projectRow->messageLabel->isHidden());
    EXPECT_NE(screen.projectRow->messageLabel->text().toStdString().find(refused.bootError), std::string::npos);

    State lost = refused;
    lost.lost = true;
    screen.setState(lost);
    EXPECT_NE(screen.projectRow->messageLabel->text().toStdString().find("Connection lost"), std::string::npos);
    EXPECT_FALSE(screen.projectRow->button->enabled);

    State fine;
    fine.projects = {"alpha"};
    screen.setState(fine);
    EXPECT_TRUE(screen.projectRow->messageLabel->isHidden());
}

TEST(HighlightPickerTest, ClicksLightAndRunTheirOptionWhileSetSelectedOptionOnlyLights) {
    std::vector<int> ran;
    std::vector<QtHighlightPicker::PickOption> options;
    for (const char* name : {"A", "B", "C"}) {
        options.push_back({name, [&ran](int index) { ran.push_back(index); }});
    }
    QtHighlightPicker picker(lightTheme(), options, nullptr);
    EXPECT_EQ(picker.getSelectedName(), "A");
    picker.click(1);
    picker.click(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 1}));
    picker.setSelectedOption(2);
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_EQ(picker.getSelectedName(), "C");
    const std::string lit = picker.button(2).label->styleSheet().toStdString();
    const std::string dark = picker.button(0).label->styleSheet().toStdString();
    EXPECT_NE(lit, dark);
}

// The whole chain over a simulated unit: the tab's controller feeds the screen, and a Load click boots the project.
TEST(DeviceTabTest, ATabOverASimulatedUnitLoadsItsBuiltProjectFromTheConfigurationScreen) {
    ostrel_test::DeviceBench bench;
    // The project's build is looked at as the screen asks: no event loop turns here to take a look's answer.
    bench.projects.runLooksInline();
    bench.configuration().projectName.clear();
    DefaultDeviceScreenControllerFactory factory(bench.devices, bench.service, bench.projects);
    const DeviceDTO device = bench.device->toDTO();
    auto controller =
        std::make_unique<DeviceTabController>(device, bench.devices, bench.resourceService, lightTheme(), factory);
    DeviceTabController* tabController = controller.get();
    ostrel_test::NullAccessoryBuilder dialogs;
    auto tab = std::make_unique<QtDeviceTab>(device, std::move(controller), dialogs, &lightTheme());
    QtDeviceConfigurationScreen& screen = *tab->configurationScreen;
    EXPECT_EQ(tab->picker->getSelectedName(), "Configuration");
    EXPECT_TRUE(shown(screen));

    tabController->periodicTask();
    EXPECT_EQ(screen.projectSelector->getValueList(), (std::vector<std::string>{ostrel_test::DeviceBench::kProject}));
    EXPECT_FALSE(shown(*screen.configurationRow));

    screen.projectRow->button->leftPressCallback();
    EXPECT_EQ(bench.configuration().projectName, ostrel_test::DeviceBench::kProject);
    EXPECT_TRUE(shown(*screen.configurationRow));
    EXPECT_FALSE(screen.configurationSelector->enabled);
    ASSERT_TRUE(ostrel_test::waitFor([&] { return bench.controller().getDeviceState().state == 2; }));

    // The lock holds the booting arrangement; once it is over, the ready unit's state shows in full, enabled.
    screen.lockTime = 0.0;
    tabController->periodicTask();
    EXPECT_TRUE(screen.configurationSelector->enabled);
    EXPECT_EQ(screen.configurationSelector->getValueList().front(), "default");
    EXPECT_TRUE(screen.projectRow->messageLabel->isHidden());

    // The tab goes before its unit's pending refresh: that refresh finds nobody.
    tab.reset();
}
