/*
 * Shows a device's settings as a column of titled rows, passes the user's clicks and choices to
 * the controller, and shows the state it is given. State comes in through setState, which fills
 * the controls, calls show to decide what is visible and enabled, and then keeps the copy that
 * later calls compare against. Choices go out through getState, which lays what the controls hold
 * over that kept copy. A Load click puts the screen into its booting look at once and makes
 * setState ignore incoming states for a while.
 */
#include "waveviewer/qt/device/QtDeviceConfigurationScreen.h"

#include "ui/AssetManager.h"
#include "ui/DeviceConfigurationScreenControllerBase.h"
#include "ui/WidgetAttributes.h"
#include "ui/qt/layout/QtVBoxLayoutNM.h"
#include "ui/qt/widgets/QtConfigurationWidgetBase.h"
#include "ui/qt/widgets/QtIconButtonWidget.h"
#include "ui/qt/widgets/QtLineEdit.h"
#include "ui/qt/widgets/QtSelectorWidget.h"
#include "ui/qt/widgets/QtSeparatorWidget.h"
#include "ui/qt/widgets/QtTextEntryWidget.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace {

// The pointer comes back as void*, so the cast holds only if getShowable converted from exactly
// QWidget*; this screen's own getShowable casts to QWidget* first for that reason.
QWidget* widgetOf(UIShowable& showable) {
    return static_cast<QWidget*>(showable.getShowable());
}

void setShown(UIShowable& showable, bool shown) {
    if (QWidget* widget = widgetOf(showable)) {
        widget->setVisible(shown);
    }
}

// A base-10 whole number in the int range, leading white space allowed and trailing characters ignored.
bool readWholeNumber(const std::string& text, std::int64_t& value) {
    // strtoll sets errno on overflow but never clears it, so an older ERANGE would make a good
    // number look out of range.
    errno = 0;
    char* end = nullptr;
    const long long read = std::strtoll(text.c_str(), &end, 10);
    // No digits leave end at the start of the text. The int bounds need their own test because
    // long long is wider: "3000000000" is read without ERANGE and still refused, while "12abc"
    // gives 12.
    if (end == text.c_str() || errno == ERANGE || read < INT_MIN || read > INT_MAX) {
        return false;
    }
    value = read;
    return true;
}

// The entry's limit in GB: a whole number as readWholeNumber reads it, or 1 for any other text.
std::int64_t readLogSizeLimit(const std::string& text) {
    // Only failed reads become 1. "-5" comes back as -5 and "0" as 0, so callers have to deal with
    // negative limits themselves.
    std::int64_t limit = 0;
    return readWholeNumber(text, limit) ? limit : 1;
}

// A frozen screen swaps in the disabled picture, so both names count as on; otherwise logging
// would read as off while the unit runs.
bool isOn(const std::string& icon) {
    return icon == "switch_on" || icon == "switch_on_disabled";
}

} // namespace

// The position in this list is the executionSpeed value itself: 0 is "Real Time", 3 is "1/8" and 8
// is "1/256". Reordering entries would change what a stored speed means.
const std::vector<std::string>& QtDeviceConfigurationScreen::executionSpeeds() {
    static const std::vector<std::string> speeds = {"Real Time", "1/2",  "1/4",   "1/8",  "1/16",
                                                    "1/32",      "1/64", "1/128", "1/256"};
    return speeds;
}

// Each control is made before the row that hosts it, since the row takes the control's widget. The
// callbacks write this->controller because the plain name would mean the constructor's parameter,
// which they do not capture.
QtDeviceConfigurationScreen::QtDeviceConfigurationScreen(DeviceConfigurationScreenControllerBase& controller,
                                                         AssetManager& assets, StopTimer::Now clock)
    : controller(controller), assets(assets), lockTimer(std::move(clock)) {
    page = new QWidget(nullptr);
    pageLayout = new QtVBoxLayoutNM(page);
    lockTimer.start();

    projectSelector = createSelectItem(30);
    projectRow = createListedField("Project", widgetOf(*projectSelector));
    projectRow->bindButtonClick([this] { loadClicked(true); });
    projectRow->setButtonText("Load");
    projectRow->showButton();
    projectRow->setMessageColor("error");
    projectRow->hideMessage();
    firstSeparator = std::make_unique<QtSeparatorWidget>(&assets);

    configurationSelector = createSelectItem(30);
    configurationSelector->changeCallback = [this] { this->controller.updateParameterConfig(); };
    configurationRow = createListedField("Configuration", widgetOf(*configurationSelector));
    configurationRow->bindButtonClick([this] { loadClicked(false); });
    configurationRow->setButtonText("Load");
    configurationRow->showButton();
    secondSeparator = std::make_unique<QtSeparatorWidget>(&assets);

    loggingButton = createIconButtonItem("switch_off");
    loggingRow = createListedField("Logging Enabled", widgetOf(*loggingButton));
    loggingButton->SetLeftPressCallback([this] { this->controller.clickLogEnable(); });

    // The three logging rows share one panel, so show can hide or reveal them with a single call.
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
        // textEdited is sent for typing, not for text set by code, so putting an old limit back
        // does not trigger the check that would hide the error message.
        logSizeEdited = QObject::connect(line, &QLineEdit::textEdited, line, [this] { checkLogSizeLimit(); });
        line->confirmCallback = [this] { refuseNegativeLogSizeLimit(); };
        line->cancelCallback = [this] { refuseNegativeLogSizeLimit(); };
    }

    overwriteButton = createIconButtonItem("switch_off");
    overwriteRow = createListedField("Overwrite Log File", widgetOf(*overwriteButton));
    overwriteButton->SetLeftPressCallback([this] { this->controller.clickOverwriteEnable(); });
    thirdSeparator = std::make_unique<QtSeparatorWidget>(&assets);

    speedSelector = createSelectItem(15);
    speedRow = createListedField("Execution Speed", widgetOf(*speedSelector));
    // The speeds are filled in before the callback is attached, so filling them cannot reach the
    // controller through it.
    speedSelector->setValueList(executionSpeeds());
    speedSelector->changeCallback = [this] { this->controller.setExecutionSpeed(); };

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
    // The stretch takes the spare height, which keeps the rows together at the top when some are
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
    if (QtLineEdit* line = logSizeEntry->lineEdit) {
        line->confirmCallback = nullptr;
        line->cancelCallback = nullptr;
    }
    // The exact reverse of the order of creation: each row goes before the control whose widget it
    // hosts.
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
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "text";
    look->font = "normal";
    look->width = 25.0f;
    look->height = 4.0f;
    look->paddingTop = 2.0f;
    look->paddingBottom = 2.0f;
    return std::make_unique<QtConfigurationWidgetBase>(title + ":", std::move(look), &assets, hosted);
}

// The controller hears of the click first, and the copy of the state is taken afterwards, so the
// booting look is built on whatever that call left in force.
void QtDeviceConfigurationScreen::loadClicked(bool project) {
    if (project) {
        controller.clickLoadProject();
    } else {
        controller.clickLoadConfiguration();
    }
    ConfigurationScreenState booting = state;
    booting.booting = true;
    // A lock left from an earlier click would make setState drop the booting state, so it is
    // lifted for this one call and set again once the timer has restarted.
    locked = false;
    setState(booting);
    lockTime = kLoadLockSeconds;
    lockTimer.start();
    locked = true;
}

// States that arrive during the lock are dropped, not queued: the caller has to send them again
// once more than lockTime has passed. This keeps a state from before the click from undoing the
// booting look.
void QtDeviceConfigurationScreen::setState(ConfigurationScreenState& given) {
    if (locked) {
        if (lockTimer.getTimeElapsed() > lockTime) {
            locked = false;
        } else {
            return;
        }
    }
    // An equal state touches no control, so choices the user has made since the last one stay as
    // they are.
    if (given == state) {
        return;
    }
    // Each list goes in before its value, so that the selection is made with the new entries in
    // place.
    projectSelector->setValueList(given.projects);
    projectSelector->set(given.project);
    configurationSelector->setValueList(given.configurations);
    configurationSelector->set(given.configuration);
    logSetupSelector->setValueList(given.logSetups);
    logSetupSelector->set(given.logSetup);
    // The entry shows a new limit in force, unless what the user typed already reads as it (an emptied entry reads
    // as 1): the text being typed is not replaced under the cursor.
    if (given.logSizeLimit > 0 && given.logSizeLimit != state.logSizeLimit &&
        readLogSizeLimit(logSizeEntry->getText()) != given.logSizeLimit) {
        // With the limit in force going from 1 to 5, an entry reading "8" becomes "5", while one
        // already reading "5" or "5 " is left alone.
        logSizeEntry->setText(std::to_string(given.logSizeLimit));
    }
    // The unit's own speed, so that a reopened tab does not claim "Real Time" for a slowed unit.
    if (given.executionSpeed < executionSpeeds().size()) {
        speedSelector->setItem(given.executionSpeed);
    }
    show(given);
    // Stored last, because the limit check above needs the previous state to tell whether the
    // limit has changed.
    state = given;
}

// There are three looks: only the project row, all rows usable, or all rows frozen. Booting counts
// as full, so the other rows appear right after a Load click, before the unit reports a loaded
// project.
void QtDeviceConfigurationScreen::show(const ConfigurationScreenState& shown) {
    const bool full = shown.loaded || shown.booting;
    for (UIShowable* row : std::initializer_list<UIShowable*>{configurationRow.get(), secondSeparator.get(),
                                                              loggingRow.get(), thirdSeparator.get(), speedRow.get()}) {
        setShown(*row, full);
    }
    if (logPanel) {
        logPanel->setVisible(full && shown.logEnabled);
    }
    if (full) {
        // A loaded, running unit with logging on keeps its rows visible but disabled, with
        // "switch_on_disabled" on the logging button.
        const bool frozen = shown.booting || shown.running;
        if (frozen) {
            projectRow->disableButton();
            projectSelector->disable();
            configurationRow->disableButton();
            configurationSelector->disable();
            logSetupSelector->disable();
            loggingButton->disable();
            // The icon is more than decoration: getState reads the logging choice back from its
            // name.
            loggingButton->setIcon(shown.logEnabled ? "switch_on_disabled" : "switch_off_disabled");
            logSizeEntry->disable();
            overwriteButton->disable();
            overwriteButton->setIcon(shown.logOverwrite ? "switch_on_disabled" : "switch_off_disabled");
            speedSelector->disable();
        } else {
            // Mirrors the frozen branch call for call. A control disabled there but not enabled
            // here would stay dead after the run ends.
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
    // Comes last because a lost unit has to disable the project controls that the branches above
    // may have enabled.
    showUnitTrouble(shown);
}

// A lost connection outranks a boot error. While a new boot is under way the error is held back,
// so a retry does not show the previous failure.
void QtDeviceConfigurationScreen::showUnitTrouble(const ConfigurationScreenState& shown) {
    std::string message;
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
    // Starting from the last applied state keeps the fields that no control holds, such as loaded
    // and running.
    ConfigurationScreenState choices = state;
    choices.logSetup = logSetupSelector->getValue();
    choices.project = projectSelector->getValue();
    choices.configuration = configurationSelector->getValue();
    choices.logEnabled = isOn(loggingButton->getIcon());
    // A text that is no whole number reads as 1; a negative limit is refused, and the one in force stays.
    const std::int64_t limit = readLogSizeLimit(logSizeEntry->getText());
    // Zero passes through as 0. With 8 in force, "-3" gives 8 and "abc" gives 1.
    choices.logSizeLimit = limit >= 0 ? limit : limitInForce();
    choices.logOverwrite = overwriteButton->getIcon() == "switch_on";
    const int speed = speedSelector->getIndex();
    // A negative index becomes 0, "Real Time". The valid indexes run up to 8, so the narrowing
    // loses nothing.
    choices.executionSpeed = static_cast<std::uint8_t>(speed < 0 ? 0 : speed);
    return choices;
}

// Without a positive limit in the state this falls back to 1, the text the entry starts with.
std::int64_t QtDeviceConfigurationScreen::limitInForce() const {
    return state.logSizeLimit > 0 ? state.logSizeLimit : 1;
}

// Runs on each edit and again on confirm or cancel. A lone "-" has no digits and reads as 1, so
// the error appears only once a digit follows, as in "-5".
bool QtDeviceConfigurationScreen::checkLogSizeLimit() {
    const bool negative = readLogSizeLimit(logSizeEntry->getText()) < 0;
    if (negative) {
        logSizeRow->setMessage(kNegativeLogSizeLimit);
        logSizeRow->showMessage();
    } else {
        logSizeRow->hideMessage();
    }
    return !negative;
}

// Typing is never corrected midway; only confirming or cancelling puts the text back, so "-4" with
// 8 in force becomes "8".
void QtDeviceConfigurationScreen::refuseNegativeLogSizeLimit() {
    if (!checkLogSizeLimit()) {
        // The message stays until the next edit, to say why the text went back.
        logSizeEntry->setText(std::to_string(limitInForce()));
    }
}
