/*
 * Lays out the bar and turns a BarState into texts, colours, icons and visibility. States enter
 * through setState(), which asks acceptCall(), then stores and counts the state and has
 * showState() update the widgets. pressed() asks the same gate, calls the controller, may send an
 * expected state through setState(), and only then arms the cooldown. The run button's icon name
 * decides what a press means, so the names set in showState() and compared in pressed() must
 * agree.
 */
#include "shell/qt/QtControlBar.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "ui/AssetManager.h"
#include "ui/ControlBarControllerBase.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/assets/QtFontAsset.h"
#include "widgets/qt/assets/QtThemeLookup.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

namespace {

std::string rawColour(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

// The cast gives null for a missing font as well as for one of another kind; the widget then keeps
// the font it has.
void applyFont(const AssetManager& manager, QWidget& widget, const std::string& name) {
    if (const auto* font = dynamic_cast<const QtFontAsset*>(manager.getFont(name))) {
        widget.setFont(font->getQFont());
    }
}

std::unique_ptr<WidgetAttributes> transparentLook(float left, float right) {
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "transparent";
    // The icons sit on the bar's own colour.
    look->backgroundColor = "transparent";
    look->fieldColor = "transparent";
    look->paddingLeft = left;
    look->paddingRight = right;
    return look;
}

// The boot error takes at most this much of the bar; the whole text is in the label's tool tip.
constexpr int kErrorWidthMPx = 60;

} // namespace

QtControlBar::QtControlBar(AssetManager& manager) : QtControlBar(manager, [] { return StopTimer::Clock::now(); }) {}

QtControlBar::QtControlBar(AssetManager& manager, StopTimer::Now clock)
    : manager(manager), clickTimer(std::move(clock)) {
    root = new QWidget(nullptr);
    rootLayout = new QtHBoxLayoutNM(root);
    leftPanel = new QWidget(nullptr);
    leftLayout = new QtHBoxLayoutNM(leftPanel);
    rightPanel = new QWidget(nullptr);
    rightLayout = new QtHBoxLayoutNM(rightPanel);
    centerPanel = new QWidget(nullptr);
    centerLayout = new QtHBoxLayoutNM(centerPanel);

    // The timer's reading is not consulted until a press has set the cooldown flag, so the first
    // state and the first press are accepted at once.
    clickTimer.start();

    const int mPx = manager.getmPx();
    root->setFixedHeight(7 * mPx);
    // Both side panels have the same fixed width and the stretches around the centre are equal, so
    // the centre panel stays in the middle however long its text is.
    leftPanel->setFixedSize(30 * mPx, 7 * mPx);
    rightPanel->setFixedSize(30 * mPx, 7 * mPx);
    centerPanel->setFixedHeight(7 * mPx);
    root->setStyleSheet(QString::fromStdString("background:" + rawColour(manager, "tree_background") + ";"));

    rootLayout->addWidget(leftPanel);
    rootLayout->addStretch();
    rootLayout->addWidget(centerPanel);
    rootLayout->addStretch();
    rootLayout->addWidget(rightPanel);

    runButton = std::make_unique<QtIconButtonWidget>("play", transparentLook(3.0f, 2.0f), &manager);
    runButton->SetLeftPressCallback([this] { pressed(); });
    leftLayout->addWidget(static_cast<QWidget*>(runButton->getShowable()));
    leftLayout->addStretch();

    timerIcon = std::make_unique<QtIconButtonWidget>("timer", transparentLook(0.0f, 1.0f), &manager);
    timeLabel = new QtPlainLabel("00:00:00");
    timeLabel->setStyleSheet(
        QString::fromStdString("background-color: transparent; color: " + rawColour(manager, "text") +
                               ";padding-right: " + std::to_string(3 * mPx) + "px;"));
    applyFont(manager, *timeLabel, "bar_time");
    rightLayout->addStretch();
    rightLayout->addWidget(static_cast<QWidget*>(timerIcon->getShowable()));
    rightLayout->addWidget(timeLabel);

    logo = std::make_unique<QtIconButtonWidget>("ostrel_gray", transparentLook(0.0f, 0.0f), &manager);
    statusLabel = new QtPlainLabel();
    // The label starts in the colour that statusColour holds. showState() restyles it only when
    // that name changes, so the two must agree from the start.
    statusLabel->setStyleSheet(labelStyle(statusColour));
    applyFont(manager, *statusLabel, "bar_central");
    errorLabel = new QtElidedLabel(kErrorWidthMPx * mPx);
    errorLabel->setStyleSheet(labelStyle("error"));
    applyFont(manager, *errorLabel, "bar_central");
    errorLabel->hide();
    centerLayout->addWidget(static_cast<QWidget*>(logo->getShowable()));
    centerLayout->addWidget(statusLabel);
    centerLayout->addWidget(errorLabel);
}

QtControlBar::~QtControlBar() {
    // The button objects are released while the root still exists, since their widgets were placed
    // in its panels.
    runButton.reset();
    timerIcon.reset();
    logo.reset();
    // In the studio the main layout has taken the root and deleted it by now; a bar never shown takes it along.
    if (root != nullptr && root->parent() == nullptr) {
        delete root.data();
    }
}

void* QtControlBar::getShowable() {
    return static_cast<QWidget*>(root);
}

QString QtControlBar::labelStyle(const std::string& colourName) const {
    // Not for the error line's tool tip, which would be drawn black.
    return insideWindowStyle("background-color: transparent; color: " + rawColour(manager, colourName) + ";");
}

// The cooldown ends lazily: no timer event clears it, the first call after it has run out does. A
// call at exactly cooldownLength is still refused. What is refused is dropped, not queued, so the
// bar catches up only with the next state it is sent.
bool QtControlBar::acceptCall() {
    if (!cooldown) {
        return true;
    }
    if (clickTimer.getTimeElapsed() <= cooldownLength) {
        return false;
    }
    cooldown = false;
    return true;
}

std::string QtControlBar::formatElapsed(double seconds) {
    // Nonsense (negative, not a number) shows as zero; the hours stop growing long before they overflow.
    const double bounded = seconds >= 0.0 ? std::min(seconds, 1e15) : 0.0;
    // Rounding happens once, before the split, so the seconds can't read 60: 59.7 becomes 60 and
    // shows as "00:01:00". Likewise 3725.6 becomes 3726, which gives 1 hour, 2 minutes and 6
    // seconds, "01:02:06".
    const long long n = std::llround(bounded);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", n / 3600, (n % 3600) / 60, n % 60);
    return text;
}

std::string QtControlBar::statusText(const BarState& state) {
    const std::string unit = state.deviceName + "/" + state.projectName;
    // Tested before the state number, because a lost unit still carries the last state it
    // reported.
    if (state.lost) {
        return state.deviceName + "   Connection lost";
    }
    switch (state.state) {
    case 0:
        return unit + "   Running";
    case 1:
        return unit + "   Paused";
    case 2:
        return unit + "   Stopped";
    case 3: {
        // Progress is a fraction. It is held between 0 and 1, and not-a-number fails the
        // comparison and counts as 0. The cast below cuts rather than rounds, so 0.756 shows as
        // 75% and 100% appears only when progress reaches 1.
        const double percent = state.progress >= 0.0 ? std::min(state.progress, 1.0) * 100.0 : 0.0;
        return unit + "   Booting..." + std::to_string(static_cast<int>(percent)) + "%";
    }
    case 4:
        return state.deviceName + "/(No Project)";
    default:
        return {};
    }
}

// A state that arrives during the cooldown leaves no trace: neither lastState nor the count
// changes. pressed() relies on this, since a changed count means a state was really shown.
void QtControlBar::setState(BarState state) {
    if (!acceptCall()) {
        return;
    }
    lastState = std::move(state);
    ++statesTaken;
    showState(lastState);
}

void QtControlBar::showState(const BarState& state) {
    if (timeLabel != nullptr) {
        timeLabel->setText(QString::fromStdString(formatElapsed(state.elapsedSeconds)));
    }
    bool logoShown = false;
    // Starting from the button's present look means an unknown state number leaves the button as
    // it is.
    std::string icon = runButton->getIcon();
    bool enabled = runButton->enabled;
    if (state.lost) {
        // A lost unit runs nothing whatever it last reported; only discovery brings it back.
        icon = "play_disabled";
        enabled = false;
    } else {
        switch (state.state) {
        case 0:
            icon = "stop";
            enabled = true;
            break;
        case 1:
        case 2:
            icon = "play";
            enabled = true;
            break;
        case 3:
        case 4:
            icon = "play_disabled";
            enabled = false;
            break;
        case 5:
            icon = "play_disabled";
            enabled = false;
            logoShown = true;
            break;
        default:
            break;
        }
    }
    // States arrive several times a second, so the icon, the enabled flag, the label colour and
    // the error text are each touched only when they differ from what is shown.
    if (icon != runButton->getIcon()) {
        runButton->setIcon(icon);
    }
    if (enabled != runButton->enabled) {
        enabled ? runButton->enable() : runButton->disable();
    }
    if (auto* logoWidget = static_cast<QWidget*>(logo->getShowable())) {
        logoWidget->setVisible(logoShown);
    }
    if (statusLabel != nullptr) {
        statusLabel->setVisible(!logoShown);
        statusLabel->setText(QString::fromStdString(statusText(state)));
        const std::string colour = state.lost ? "error" : "text";
        if (colour != statusColour) {
            statusColour = colour;
            statusLabel->setStyleSheet(labelStyle(statusColour));
        }
    }
    if (errorLabel != nullptr) {
        // One reason is shown at a time: a boot error hides a write fault, and a write fault hides
        // a wait note. If all three are empty this refers to the empty note, and the label is
        // hidden below.
        const std::string& error = !state.bootError.empty()    ? state.bootError
                                   : !state.writeFault.empty() ? state.writeFault
                                                               : state.waitNote;
        const bool showError = !logoShown && !state.lost && !error.empty();
        const QString full = showError ? "   " + QString::fromStdString(error) : QString();
        if (errorLabel->fullText() != full) {
            errorLabel->setFullText(full);
        }
        errorLabel->setVisible(showError);
    }
}

// Runs the press in a fixed order: gate, controller, expected state, cooldown. The controller may
// call setState() from inside its callback, and that state is accepted because the cooldown is not
// armed yet.
void QtControlBar::pressed() {
    if (!acceptCall()) {
        return;
    }
    const std::string icon = runButton->getIcon();
    ControlBarControllerBase* controller = getController();
    // A controller that shows a state while it takes the press (one that refused it) has said what is true: the
    // expected state is not shown over it.
    const std::uint64_t statesBefore = statesTaken;
    if (icon == "play") {
        if (controller != nullptr) {
            controller->clickPlayCallback();
        }
        // The expected state is a copy of the last one with only the number changed, so the names
        // and run time stay. From stopped (2) it becomes running (0), which turns the icon to
        // "stop". From a state other than paused or stopped nothing is predicted.
        if (statesTaken == statesBefore && (lastState.state == 1 || lastState.state == 2)) {
            BarState running = lastState;
            running.state = 0;
            setState(std::move(running));
        }
    } else if (icon == "stop") {
        if (controller != nullptr) {
            controller->clickStopCallback();
        }
        // The mirror of the play case: only a running or paused unit is shown as stopped ahead of
        // its own report.
        if (statesTaken == statesBefore && (lastState.state == 0 || lastState.state == 1)) {
            BarState stopped = lastState;
            stopped.state = 2;
            setState(std::move(stopped));
        }
    }
    // Armed last on purpose: set any earlier, it would make acceptCall() refuse the expected state
    // sent just above. The time counts from here, after the controller has returned, so a slow
    // callback does not use up the half second.
    cooldownLength = kCooldownSeconds;
    clickTimer.start();
    cooldown = true;
}
