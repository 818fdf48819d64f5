/*
 * Lays out the form on which a unit's project, configuration, logging and speed are chosen, and
 * keeps it in step with the state the unit is in. Clicks and changed choices go to the controller,
 * which can read the form through getState and hand a new state to setState. setState fills the
 * widgets, has show decide what is visible and enabled, and keeps the result in `state`, the base
 * for later comparisons and for getState. After a Load click the form shows a boot at once and
 * ignores incoming states for a while.
 */
#include "tabs/qt/device/QtDeviceConfigurationScreen.h"

#include "core/NumberText.h"
#include "device/DeviceConfiguration.h"

#include "ui/AssetManager.h"
#include "ui/device/DeviceConfigurationScreenControllerBase.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"
#include "widgets/qt/widgets/QtLineEdit.h"
#include "widgets/qt/widgets/QtSelectorWidget.h"
#include "widgets/qt/widgets/QtSeparatorWidget.h"
#include "widgets/qt/widgets/QtTextEntryWidget.h"

#include <optional>
#include <utility>

namespace {

// getShowable returns a void*, so this cast holds only because the widgets hand out a pointer that
// was converted from QWidget* itself, as getShowable below does.
QWidget* widgetOf(UIShowable& showable) {
    return static_cast<QWidget*>(showable.getShowable());
}

void setShown(UIShowable& showable, bool shown) {
    if (QWidget* widget = widgetOf(showable)) {
        widget->setVisible(shown);
    }
}

// The entry's limit in GB when its text is wholly a whole number of the limits a unit takes; otherwise why not.
ostrel::number_text::TypedWholeNumber readLogSizeLimit(const std::string& text) {
    ostrel::number_text::TypedWholeNumber typed = ostrel::number_text::readTypedWholeNumber(text);
    if (!typed.value) {
        return typed;
    }
    // Tested before the range so that a negative number gets its own message: -3 ends here, while
    // 0 falls through to the range message.
    if (*typed.value < 0) {
        return {std::nullopt, QtDeviceConfigurationScreen::kNegativeLogSizeLimit};
    }
    constexpr std::int64_t most = static_cast<std::int64_t>(DeviceConfiguration::kMaxLogSizeLimitGB);
    if (*typed.value < 1 || *typed.value > most) {
        return {std::nullopt,
                "The log size limit must be a whole number of GB from 1 to " + std::to_string(most) + "."};
    }
    return typed;
}

// The greyed icon counts as on too, so getState reads the logging switch correctly while the form
// is frozen.
bool isOn(const std::string& icon) {
    return icon == "switch_on" || icon == "switch_on_disabled";
}

} // namespace

const std::vector<std::string>& QtDeviceConfigurationScreen::executionSpeeds() {
    // The position in this list is the value carried in executionSpeed: entry n stands for 1/2^n,
    // so 0 is real time, 3 is 1/8 and 8 is 1/256. Reordering the list would change what a stored
    // number means.
    static const std::vector<std::string> speeds = {"Real Time", "1/2",  "1/4",   "1/8",  "1/16",
                                                    "1/32",      "1/64", "1/128", "1/256"};
    return speeds;
}

QtDeviceConfigurationScreen::QtDeviceConfigurationScreen(DeviceConfigurationScreenControllerBase& controller,
                                                         AssetManager& assets, StopTimer::Now clock)
    : controller(controller), assets(assets), lockTimer(std::move(clock)) {
    page = new QWidget(nullptr);
    pageLayout = new QtVBoxLayoutNM(page);
    lockTimer.start();

    // The field is made before its row because the row is given the field's widget to host; the
    // other fields below follow the same order.
    projectSelector = createSelectItem(30);
    projectRow = createListedField("Project", widgetOf(*projectSelector));
    projectRow->bindButtonClick([this] { loadClicked(true); });
    projectRow->setButtonText("Load");
    projectRow->showButton();
    projectRow->setMessageColor("error");
    projectRow->hideMessage();
    firstSeparator = std::make_unique<QtSeparatorWidget>(&assets);

    configurationSelector = createSelectItem(30);
    // The lambda captures only `this`, and the plain name would mean the constructor's parameter,
    // hence this->controller.
    configurationSelector->changeCallback = [this] { this->controller.updateParameterConfig(); };
    configurationRow = createListedField("Configuration", widgetOf(*configurationSelector));
    configurationRow->bindButtonClick([this] { loadClicked(false); });
    configurationRow->setButtonText("Load");
    configurationRow->showButton();
    secondSeparator = std::make_unique<QtSeparatorWidget>(&assets);

    loggingButton = createIconButtonItem("switch_off");
    loggingRow = createListedField("Logging Enabled", widgetOf(*loggingButton));
    loggingButton->SetLeftPressCallback([this] { this->controller.clickLogEnable(); });

    // The three log rows share a panel of their own so that show can hide or reveal them with one
    // call.
    logPanel = new QWidget(nullptr);
    logPanelLayout = new QtVBoxLayoutNM(logPanel);

    logSetupSelector = createSelectItem(30);
    logSetupSelector->changeCallback = [this] { this->controller.updateLogSetup(); };
    logSetupRow = createListedField("Log Setup", widgetOf(*logSetupSelector));

    auto entryLook = std::make_unique<WidgetAttributes>();
    entryLook->alignment = 0;
    entryLook->width = 15.0f;
    logSizeEntry = std::make_unique<QtTextEntryWidget>("", std::move(entryLook), &assets);
    logSizeRow = createListedField("Log Size Limit (GB)", widgetOf(*logSizeEntry));
    logSizeEntry->setText("1");
    logSizeRow->setMessageColor("error");
    logSizeRow->hideMessage();
    if (QtLineEdit* line = logSizeEntry->lineEdit) {
        // textEdited reports typing but not a QLineEdit's setText, so a text put in by the program
        // does not start a check or wipe a message.
        logSizeEdited = QObject::connect(line, &QLineEdit::textEdited, line, [this] { checkLogSizeLimit(); });
        // Confirming and cancelling end the same way: a valid text stays, any other goes back to
        // the limit in force.
        line->confirmCallback = [this] { refuseLogSizeLimit(); };
        line->cancelCallback = [this] { refuseLogSizeLimit(); };
    }

    overwriteButton = createIconButtonItem("switch_off");
    overwriteRow = createListedField("Overwrite Log File", widgetOf(*overwriteButton));
    overwriteButton->SetLeftPressCallback([this] { this->controller.clickOverwriteEnable(); });
    thirdSeparator = std::make_unique<QtSeparatorWidget>(&assets);

    speedSelector = createSelectItem(15);
    speedRow = createListedField("Execution Speed", widgetOf(*speedSelector));
    speedSelector->setValueList(executionSpeeds());
    speedSelector->changeCallback = [this] { this->controller.setExecutionSpeed(); };

    // The order of this list is the order from top to bottom; the log panel, the third separator
    // and the speed row follow it.
    for (UIShowable* row : std::initializer_list<UIShowable*>{
             projectRow.get(), firstSeparator.get(), configurationRow.get(), secondSeparator.get(), loggingRow.get()}) {
        pageLayout->addWidget(widgetOf(*row));
    }
    pageLayout->addWidget(logPanel);
    pageLayout->addWidget(widgetOf(*thirdSeparator));
    pageLayout->addWidget(widgetOf(*speedRow));
    logPanelLayout->addWidget(widgetOf(*logSetupRow));
    logPanelLayout->addWidget(widgetOf(*logSizeRow));
    logPanelLayout->addWidget(widgetOf(*overwriteRow));
    pageLayout->setContentsMargins(static_cast<int>(3 * assets.getmPx()), 0, 0, 0);
    // The stretch takes up the spare height, so the rows stay together at the top when some are
    // hidden.
    pageLayout->addStretch();

    // Only the project row shows until the unit holds a project.
    show(state);
}

// The kit widgets' toolkit widgets belong to the page: the kit objects go first, then the page, which the tab may
// still hold in its layout.
QtDeviceConfigurationScreen::~QtDeviceConfigurationScreen() {
    // The entry may hold the focus: losing it as the page goes must not reach the rows released below.
    QObject::disconnect(logSizeEdited);
    // These callbacks point at this object and reach logSizeRow, so they are cleared while
    // everything is still there.
    if (QtLineEdit* line = logSizeEntry->lineEdit) {
        line->confirmCallback = nullptr;
        line->cancelCallback = nullptr;
    }
    // The reverse of the order of making, so each row goes before the field whose widget it hosts.
    speedRow.reset();
    speedSelector.reset();
    thirdSeparator.reset();
    overwriteRow.reset();
    overwriteButton.reset();
    logSizeRow.reset();
    logSizeEntry.reset();
    logSetupRow.reset();
    logSetupSelector.reset();
    loggingRow.reset();
    loggingButton.reset();
    secondSeparator.reset();
    configurationRow.reset();
    configurationSelector.reset();
    firstSeparator.reset();
    projectRow.reset();
    projectSelector.reset();
    // If a Qt parent has already destroyed the page, the pointer is null and this does nothing.
    delete page.data();
}

void* QtDeviceConfigurationScreen::getShowable() {
    return static_cast<QWidget*>(page.data());
}

std::unique_ptr<QtSelectorWidget> QtDeviceConfigurationScreen::createSelectItem(int width) {
    auto look = std::make_unique<WidgetAttributes>();
    look->alignment = 0;
    look->width = static_cast<float>(width);
    return std::make_unique<QtSelectorWidget>(std::move(look), &assets);
}

std::unique_ptr<QtIconButtonWidget> QtDeviceConfigurationScreen::createIconButtonItem(const std::string& icon) {
    auto look = std::make_unique<WidgetAttributes>();
    look->alignment = 0;
    return std::make_unique<QtIconButtonWidget>(icon, std::move(look), &assets);
}

std::unique_ptr<QtConfigurationWidgetBase> QtDeviceConfigurationScreen::createListedField(const std::string& title,
                                                                                          QWidget* hosted) {
    return std::make_unique<QtConfigurationWidgetBase>(title + ":", QtConfigurationWidgetBase::rowLook(), &assets,
                                                       hosted);
}

void QtDeviceConfigurationScreen::loadClicked(bool project) {
    if (project) {
        controller.clickLoadProject();
    } else {
        controller.clickLoadConfiguration();
    }
    // The form shows the boot at once, without waiting for the unit to report it: a copy of the
    // last state with only the booting flag raised.
    ConfigurationScreenState booting = state;
    booting.booting = true;
    // A lock left from an earlier click would make setState drop this state, so it is lifted first
    // and set again only afterwards.
    locked = false;
    setState(booting);
    // From here on, setState ignores what it is given until kLoadLockSeconds have passed, so a
    // state from before the boot does not undo the display.
    lockTime = kLoadLockSeconds;
    lockTimer.start();
    locked = true;
}

void QtDeviceConfigurationScreen::setState(ConfigurationScreenState& given) {
    if (locked) {
        // The time must be exceeded, not just reached. A state that comes during the lock is
        // dropped, not kept for later; the first one after it lifts the lock and is shown in the
        // same call.
        if (lockTimer.getTimeElapsed() > lockTime) {
            locked = false;
        } else {
            return;
        }
    }
    // An unchanged state leaves the widgets alone, so a choice made in a selector is not reset by
    // a repeated report.
    if (given == state) {
        return;
    }
    projectSelector->setValueList(given.projects);
    projectSelector->set(given.project);
    configurationSelector->setValueList(given.configurations);
    configurationSelector->set(given.configuration);
    logSetupSelector->setValueList(given.logSetups);
    logSetupSelector->set(given.logSetup);
    // The entry shows a new limit in force, unless what the user typed already reads as it or is not a limit yet:
    // the text being typed is not replaced under the cursor.
    const std::optional<std::int64_t> typed = readLogSizeLimit(logSizeEntry->getText()).value;
    // With 1 in force and \"5\" typed, a new limit of 8 replaces the text, and a new limit of 5
    // leaves it. An empty entry is left alone, and so is the text when the given limit is 0 or has
    // not changed.
    if (given.logSizeLimit > 0 && given.logSizeLimit != state.logSizeLimit && typed && *typed != given.logSizeLimit) {
        logSizeEntry->setText(std::to_string(given.logSizeLimit));
    }
    // The unit's own speed, so that a reopened tab does not claim "Real Time" for a slowed unit.
    if (given.executionSpeed < executionSpeeds().size()) {
        // A speed past the end of the list, 9 or more, leaves the selector as it is.
        speedSelector->setItem(given.executionSpeed);
    }
    show(given);
    // Stored last, because the limit test above compares the given state with the one shown
    // before.
    state = given;
}

void QtDeviceConfigurationScreen::show(const ConfigurationScreenState& shown) {
    // A booting unit counts as full even before it is loaded, so the rows appear, frozen, as soon
    // as Load is clicked.
    const bool full = shown.loaded || shown.booting;
    for (UIShowable* row : std::initializer_list<UIShowable*>{configurationRow.get(), secondSeparator.get(),
                                                              loggingRow.get(), thirdSeparator.get(), speedRow.get()}) {
        setShown(*row, full);
    }
    if (logPanel) {
        logPanel->setVisible(full && shown.logEnabled);
    }
    if (full) {
        // Nothing can be changed while the unit boots or runs; the values stay readable.
        const bool frozen = shown.booting || shown.running;
        if (frozen) {
            projectRow->disableButton();
            projectSelector->disable();
            configurationRow->disableButton();
            configurationSelector->disable();
            logSetupSelector->disable();
            loggingButton->disable();
            // The icon is also where the switch keeps its state: getState reads it back, so the
            // greyed form must still tell on from off.
            loggingButton->setIcon(shown.logEnabled ? "switch_on_disabled" : "switch_off_disabled");
            logSizeEntry->disable();
            overwriteButton->disable();
            overwriteButton->setIcon(shown.logOverwrite ? "switch_on_disabled" : "switch_off_disabled");
            speedSelector->disable();
        } else {
            projectRow->enableButton();
            projectSelector->enable();
            configurationRow->enableButton();
            configurationSelector->enable();
            logSetupSelector->enable();
            loggingButton->enable();
            loggingButton->setIcon(shown.logEnabled ? "switch_on" : "switch_off");
            logSizeEntry->enable();
            overwriteButton->enable();
            overwriteButton->setIcon(shown.logOverwrite ? "switch_on" : "switch_off");
            speedSelector->enable();
        }
    } else {
        // A boot that failed after a Load click brings the unit back to idle: its project must be loadable again.
        projectRow->enableButton();
        projectSelector->enable();
    }
    // Has to come last: for a lost unit it disables the project row again, which the branches
    // above may just have enabled.
    showUnitTrouble(shown);
}

void QtDeviceConfigurationScreen::showUnitTrouble(const ConfigurationScreenState& shown) {
    std::string message;
    // A lost connection takes precedence over a boot error. The error of an earlier boot is held
    // back while a new one is under way.
    if (shown.lost) {
        message = "Connection lost: the unit no longer answers. Plug it in again to reconnect.";
    } else if (!shown.bootError.empty() && !shown.booting) {
        message = "The project could not be loaded: " + shown.bootError;
    }
    if (message.empty()) {
        projectRow->hideMessage();
        return;
    }
    projectRow->setMessage(message);
    projectRow->showMessage();
    // A lost unit takes no project.
    if (shown.lost) {
        projectRow->disableButton();
        projectSelector->disable();
    }
}

DeviceConfigurationScreenBase::ConfigurationScreenState QtDeviceConfigurationScreen::getState() {
    // Starting from the last state keeps the fields that have no widget here, such as loaded and
    // running, as they were.
    ConfigurationScreenState choices = state;
    choices.logSetup = logSetupSelector->getValue();
    choices.project = projectSelector->getValue();
    choices.configuration = configurationSelector->getValue();
    choices.logEnabled = isOn(loggingButton->getIcon());
    // A text that is not wholly a limit is refused: the one in force stays.
    choices.logSizeLimit = readLogSizeLimit(logSizeEntry->getText()).value.value_or(limitInForce());
    choices.logOverwrite = overwriteButton->getIcon() == "switch_on";
    const int speed = speedSelector->getIndex();
    // No selection gives a negative index, which is read as 0, real time. The list's highest index
    // is 8, so the narrowing loses nothing.
    choices.executionSpeed = static_cast<std::uint8_t>(speed < 0 ? 0 : speed);
    return choices;
}

std::int64_t QtDeviceConfigurationScreen::limitInForce() const {
    // Until the unit has reported a limit above 0, 1 GB stands in, the same value the constructor
    // puts in the entry.
    return state.logSizeLimit > 0 ? state.logSizeLimit : 1;
}

bool QtDeviceConfigurationScreen::checkLogSizeLimit() {
    const std::string text = logSizeEntry->getText();
    const std::string problem = readLogSizeLimit(text).problem;
    // An entry emptied to type a new limit is no mistake yet.
    if (problem.empty() || text.find_first_not_of(" \t") == std::string::npos) {
        logSizeRow->hideMessage();
    } else {
        logSizeRow->setMessage(problem);
        logSizeRow->showMessage();
    }
    // The result goes by the problem alone, not by whether a message is shown: a blank entry can
    // show none and still count as unusable, which lets refuseLogSizeLimit fill it again.
    return problem.empty();
}

void QtDeviceConfigurationScreen::refuseLogSizeLimit() {
    // With 4 in force, typing 0 and confirming shows the range message and puts \"4\" back in the
    // entry.
    if (!checkLogSizeLimit()) {
        // The message stays until the next edit, to say why the text went back.
        logSizeEntry->setText(std::to_string(limitInForce()));
    }
}
