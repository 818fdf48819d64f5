/*
 * Lets the user set up, start and stop a scope capture and shows the result. A press on play
 * checks the entries, calls startCapture and then polls the controller through a chain of armed
 * ticks while the last state says running. States come in through setState, which fills and
 * enables the widgets; getState reads the choices back from those widgets rather than from the
 * stored state. The play button's icon doubles as the running flag, so it has to change before the
 * controller is called. setScopeView puts a new view in place of the last one.
 */
#include "tabs/qt/device/QtDeviceScopeScreen.h"

#include "core/Logger.h"
#include "core/NumberText.h"
#include "tabs/qt/device/QtDeviceScopeView.h"
#include "ui/AssetManager.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "ui/device/DeviceScopeScreenControllerBase.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"
#include "widgets/qt/widgets/QtPlainLabel.h"
#include "widgets/qt/widgets/QtSelectorWidget.h"
#include "widgets/qt/widgets/QtTextEntryWidget.h"
#include "widgets/qt/widgets/QtTitleWidget.h"
#include "widgets/qt/widgets/QtWidgetAttributes.h"

#include <cmath>
#include <utility>

namespace {

QWidget* widgetOf(UIShowable& showable) {
    return static_cast<QWidget*>(showable.getShowable());
}

// Two numbers read from the entries are the same, both unreadable included.
bool sameNumber(double a, double b) {
    // NaN does not equal itself, so without the first test an unreadable entry would make two
    // equal states look different. With only one side NaN the difference is NaN and the comparison
    // fails, as it should.
    return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 1e-6;
}

std::unique_ptr<WidgetAttributes> look(std::int32_t alignment, float width, float paddingLeft,
                                       float paddingRight = 0.0f) {
    auto attributes = std::make_unique<WidgetAttributes>();
    attributes->alignment = alignment;
    attributes->width = width;
    attributes->paddingLeft = paddingLeft;
    attributes->paddingRight = paddingRight;
    return attributes;
}

} // namespace

// The position in this list is the rateIndex exchanged with the controller, and the divisor is 2
// to that power: index 3 is "1/8", index 8 is "1/256". Reordering the entries would change what an
// index means.
const std::vector<std::string>& QtDeviceScopeScreen::rates() {
    static const std::vector<std::string> list = {"Every Sample", "1/2",  "1/4",   "1/8",  "1/16",
                                                  "1/32",         "1/64", "1/128", "1/256"};
    return list;
}

// The position is the state's edge value: 0 for rising, 1 for falling.
const std::vector<std::string>& QtDeviceScopeScreen::edges() {
    static const std::vector<std::string> list = {"Rising", "Falling"};
    return list;
}

QtDeviceScopeScreen::QtDeviceScopeScreen(DeviceScopeScreenControllerBase& controller,
                                         UIGraphicsAccesoryBuilder& builder, AssetManager& assets, StopTimer::Now clock)
    : QtDeviceScreenFrame(assets, QBoxLayout::LeftToRight), controller(&controller), builder(&builder), assets(&assets),
      pressLockTimer(std::move(clock)) {
    playButton = std::make_unique<QtIconButtonWidget>("play", look(0, -1.0f, 3.0f), &assets);
    logSetupSelector = std::make_unique<QtSelectorWidget>(look(0, 30.0f, 3.0f), &assets);
    rateSelector = std::make_unique<QtSelectorWidget>(look(0, -1.0f, 3.0f), &assets);
    rateSelector->setValueList(rates());
    timeSpanEntry = std::make_unique<QtTextEntryWidget>("1.0", look(1, 20.0f, 3.0f), &assets);
    auto titleLook = look(1, -1.0f, 3.0f);
    titleLook->font = "title_small";
    titleLook->foregroundColor = "bar_text";
    triggerTitle = std::make_unique<QtTitleWidget>("Trigger:", std::move(titleLook), &assets);
    triggerSelector = std::make_unique<QtSelectorWidget>(look(1, 30.0f, 3.0f), &assets);
    edgeSelector = std::make_unique<QtSelectorWidget>(look(1, -1.0f, 3.0f), &assets);
    edgeSelector->setValueList(edges());
    levelEntry = std::make_unique<QtTextEntryWidget>("1.0", look(1, 20.0f, 3.0f, 3.0f), &assets);

    // Their entries are fixed: a narrow tab squeezes the bar's stretch, never their texts.
    for (QtSelectorWidget* fixedList : {rateSelector.get(), edgeSelector.get()}) {
        // Taken after the value lists are set, so that the size hint can reflect them.
        if (QWidget* widget = widgetOf(*fixedList)) {
            widget->setMinimumWidth(widget->sizeHint().width());
        }
    }

    for (UIShowable* input : std::initializer_list<UIShowable*>{playButton.get(), logSetupSelector.get(),
                                                                rateSelector.get(), timeSpanEntry.get()}) {
        topBarLayout->addWidget(widgetOf(*input));
    }
    // The stretch keeps the capture settings at the left end of the bar and the trigger settings
    // at the right.
    topBarLayout->addStretch();
    for (UIShowable* input : std::initializer_list<UIShowable*>{triggerTitle.get(), triggerSelector.get(),
                                                                edgeSelector.get(), levelEntry.get()}) {
        topBarLayout->addWidget(widgetOf(*input));
    }

    const QtWidgetAttributes messageLook(&assets, look(0, -1.0f, 3.0f));
    entryMessage = new QtPlainLabel(root.data());
    entryMessage->setFont(messageLook.errorFont);
    entryMessage->setWordWrap(true);
    entryMessage->setStyleSheet(QString::fromStdString("color:" + messageLook.errorColor + ";"));
    entryMessage->setContentsMargins(static_cast<int>(messageLook.paddingLeft), 0, 0, assets.getmPx());
    // A hidden widget takes no room in a layout, so the line appears only while there is a refusal
    // to show.
    entryMessage->hide();
    rootLayout->insertWidget(1, entryMessage);
    // A new text is judged when the user presses play again; the old reason goes as soon as the text changes.
    for (QtTextEntryWidget* entry : {timeSpanEntry.get(), levelEntry.get()}) {
        if (entry->lineEdit) {
            // textEdited is emitted for the user's typing only, not when the program sets the
            // text. The label is the context object, so the connection ends with it.
            QObject::connect(entry->lineEdit, &QLineEdit::textEdited, entryMessage, [this] { showEntryMessage({}); });
        }
    }

    // A new log setup brings its own trigger signals: the controller's tick ends with a fresh state.
    logSetupSelector->changeCallback = [this] { this->controller->periodicUpdate(); };
    // Inside these lambdas the bare name would mean the constructor's parameter, hence
    // this->controller for the member.
    rateSelector->changeCallback = [this] { this->controller->periodicUpdate(); };
    triggerSelector->changeCallback = [this] { this->controller->periodicUpdate(); };
    playButton->SetLeftPressCallback([this] { playPressed(); });

    // Nothing is usable until the controller offers a log setup.
    disableSettings();
    playButton->setIcon("play_disabled");
    playButton->disable();
}

// The kit objects go first (their toolkit widgets belong to the root), then the view; the frame then deletes the
// root, which the tab may still hold in its layout.
QtDeviceScopeScreen::~QtDeviceScopeScreen() {
    scopeView.reset();
    levelEntry.reset();
    edgeSelector.reset();
    triggerSelector.reset();
    triggerTitle.reset();
    timeSpanEntry.reset();
    rateSelector.reset();
    logSetupSelector.reset();
    playButton.reset();
}

void* QtDeviceScopeScreen::getShowable() {
    return static_cast<QWidget*>(root.data());
}

void QtDeviceScopeScreen::loaded() {
    // The state comes first because periodicTask polls only if it says running: a screen shown
    // again during a capture picks up its polling here.
    controller->updateState();
    periodicTask();
}

// Starts or stops a capture, depending on the icon. A press that comes too soon after the last
// accepted one is dropped, so the second click of a double click does not undo the first.
void QtDeviceScopeScreen::playPressed() {
    if (pressLocked) {
        if (pressLockTimer.getTimeElapsed() > pressLockTime) {
            pressLocked = false;
        } else {
            return;
        }
    }
    if (playButton->getIcon() == "play") {
        // A refused entry starts nothing: the controller never sees a number the user did not type.
        const std::string refusal = entryRefusal();
        showEntryMessage(refusal);
        if (!refusal.empty()) {
            // Returns before the lock is armed, so the user can correct the entry and press again
            // at once.
            return;
        }
        // Set before the call because getState derives running from the icon: a controller that
        // asks during startCapture sees a running screen.
        playButton->setIcon("stop");
        controller->startCapture();
        // Read straight after the call, so the controller has to have sent its state through
        // setState before startCapture returns.
        if (!state.running) {
            // Refused: the state sent back may equal the one shown before the press, which leaves the widgets
            // untouched, so the button is put back here.
            playButton->setIcon(state.enabled ? "play" : "play_disabled");
            if (!state.message.empty()) {
                builder->showMessage(MessageKind::Error, "Scope", state.message);
            }
        }
    } else {
        // As with the start, the icon changes first, so that getState reports a stopped screen
        // during stopCapture.
        playButton->setIcon("play");
        controller->stopCapture();
    }
    // After a start this begins polling at once; after a stop or a refused start it only ends the
    // old chain, since pollTick returns when nothing is running.
    periodicTask();
    pressLockTime = kPressLockSeconds;
    pressLockTimer.start();
    pressLocked = true;
}

// Raising the number retires any tick still armed: one armed with chain 3 finds pollChain at 4 and
// returns. Calling this repeatedly therefore does not add up to several polls side by side.
void QtDeviceScopeScreen::periodicTask() {
    ++pollChain;
    pollTick(pollChain);
}

void QtDeviceScopeScreen::pollTick(std::uint64_t chain) {
    if (chain != pollChain || !state.running) {
        return;
    }
    // The update may bring a state that is no longer running. A tick is armed all the same, and it
    // ends the chain when it finds running false.
    controller->periodicUpdate();
    armPoll();
}

void QtDeviceScopeScreen::armPoll() {
    // Owned by the screen and checked against the controller too: neither a destroyed screen nor a destroyed
    // controller is reached by a tick that was already armed.
    const std::uint64_t chain = pollChain;
    // Held weakly, so an armed tick does not keep the controller's lifetime token alive.
    std::weak_ptr<void> controllerAlive = controller->lifetime();
    assets->executeAfter(kPollMilliseconds, guard, [this, chain, controllerAlive] {
        if (!controllerAlive.expired()) {
            pollTick(chain);
        }
    });
}

// Leaves the play button alone, because during a capture the settings are locked while the button
// must still work as stop.
void QtDeviceScopeScreen::disableSettings() {
    logSetupSelector->disable();
    rateSelector->disable();
    timeSpanEntry->disable();
    triggerSelector->disable();
    edgeSelector->disable();
    levelEntry->disable();
}

// Tells setState whether a redraw can be skipped. The message is not compared; setState copies it
// in either case.
bool QtDeviceScopeScreen::sameAsShown(const ScopeScreenState& given) const {
    return given.logSetups == state.logSetups && given.logSetup == state.logSetup &&
           given.rateIndex == state.rateIndex && sameNumber(given.timeSpan, state.timeSpan) &&
           given.edge == state.edge && sameNumber(given.triggerLevel, state.triggerLevel) &&
           given.triggerSignal == state.triggerSignal && given.running == state.running &&
           given.enabled == state.enabled;
}

// Takes a state from the controller into the widgets. The time span and trigger level are stored
// but not written into their entries, so what the user is typing stays as it is while states
// arrive.
void QtDeviceScopeScreen::setState(ScopeScreenState& given) {
    if (sameAsShown(given)) {
        // The message goes with the state even when nothing is redrawn: the play handler reads it.
        state.message = given.message;
        return;
    }
    // The list goes in before the choice, so that the value is looked up among the new entries.
    logSetupSelector->setValueList(given.logSetups);
    logSetupSelector->set(given.logSetup);
    rateSelector->setItem(static_cast<int>(given.rateIndex));
    triggerSelector->setValueList(given.triggerSignals);
    triggerSelector->set(given.triggerSignal);
    edgeSelector->setItem(static_cast<int>(given.edge));

    if (given.enabled && !given.running) {
        logSetupSelector->enable();
        playButton->setIcon("play");
        playButton->enable();
        rateSelector->enable();
        timeSpanEntry->enable();
        triggerSelector->enable();
        // Edge and level are usable only with an entry after the first selected; index 0 disables
        // both, and entryRefusal then does not check the level.
        if (triggerSelector->getIndex() > 0) {
            edgeSelector->enable();
            levelEntry->enable();
        } else {
            edgeSelector->disable();
            levelEntry->disable();
        }
    } else {
        disableSettings();
        if (given.enabled) {
            // Running: a press stops the capture.
            playButton->setIcon("stop");
            playButton->enable();
        } else {
            playButton->setIcon("play_disabled");
            playButton->disable();
        }
    }
    // Stored last and whole, as the next call is compared with it and pollTick reads running from
    // it.
    state = given;
}

// An unreadable text becomes NaN, which sameNumber treats as equal to another NaN.
double QtDeviceScopeScreen::readNumber(QtTextEntryWidget& entry) {
    return ostrel::number_text::readTypedNumber(entry.getText()).value.value_or(std::nan(""));
}

// Gives the reason why a capture cannot start with the typed numbers, or an empty string if it
// can. Only the first problem found is reported, the time span before the level.
std::string QtDeviceScopeScreen::entryRefusal() {
    const ostrel::number_text::TypedNumber span = ostrel::number_text::readTypedNumber(timeSpanEntry->getText());
    if (!span.value) {
        return "Time span: " + span.problem;
    }
    // Zero and negative spans are refused, and so is NaN, because the comparison is negated: "0"
    // fails, "0.5" passes.
    if (!(*span.value > 0.0)) {
        return "Time span: the capture needs a number of seconds greater than zero.";
    }
    // A disabled level entry is not used for a trigger, so a bad text left in it does not block
    // the capture.
    if (levelEntry->enabled) {
        const ostrel::number_text::TypedNumber level = ostrel::number_text::readTypedNumber(levelEntry->getText());
        if (!level.value) {
            return "Trigger level: " + level.problem;
        }
    }
    return {};
}

// An empty message hides the line, which is how both an accepted press and an edit clear it.
void QtDeviceScopeScreen::showEntryMessage(const std::string& message) {
    if (!entryMessage) {
        return;
    }
    entryMessage->setText(QString::fromStdString(message));
    entryMessage->setVisible(!message.empty());
}

// Built from the widgets, so it holds choices the controller has not seen yet. The lists and the
// message stay at their defaults, and enabled is true whatever the stored state says.
DeviceScopeScreenBase::ScopeScreenState QtDeviceScopeScreen::getState() {
    ScopeScreenState current;
    current.logSetup = logSetupSelector->getValue();
    current.rateIndex = rateSelector->getIndex();
    current.timeSpan = readNumber(*timeSpanEntry);
    current.enabled = true;
    current.running = playButton->getIcon() == "stop";
    current.triggerSignal = triggerSelector->getValue();
    current.edge = edgeSelector->getIndex();
    current.triggerLevel = readNumber(*levelEntry);
    return current;
}

// Takes over the capture and shows it in a new view. A null capture is accepted and gives a view
// without a buffer, names or end reason.
void QtDeviceScopeScreen::setScopeView(std::unique_ptr<NamedTimedMultiSignalBuffer> capture) {
    std::unique_ptr<TimedMultiSignalBuffer> buffer = capture ? std::move(capture->buffer) : nullptr;
    std::vector<std::string> names = capture ? capture->names : std::vector<std::string>();
    const std::string endReason = capture ? capture->endReason : std::string();
    // One time stamp spans no time, so fewer than two count as empty. The view is still built
    // below.
    if (!buffer || buffer->times.size() < 2) {
        // Said in the view rather than leaving the last capture on show as if it were this one.
        ostrel::log << ostrel::ERROR << " Ignored empty scope data." << std::endl;
    }
    if (scopeView) {
        if (QWidget* old = widgetOf(*scopeView)) {
            // The old widget leaves the layout while its view still exists; the assignment below
            // destroys that view after the new one has been made.
            viewHolderLayout->removeWidget(old);
            old->hide();
        }
    }
    scopeView = std::make_unique<QtDeviceScopeView>(std::move(buffer), names, *builder, *assets, endReason);
    if (QWidget* view = widgetOf(*scopeView)) {
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        viewHolderLayout->addWidget(view);
    }
    // Comes last, so that the new view is already in the layout when the warning appears.
    if (!endReason.empty()) {
        builder->showMessage(MessageKind::Warning, "Scope", endReason);
    }
}
