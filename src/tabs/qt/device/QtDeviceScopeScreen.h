#pragma once

#include "core/LifetimeGuard.h"
#include "device/controller/StopTimer.h"
#include "tabs/qt/device/QtDeviceScreenFrame.h"
#include "ui/device/DeviceScopeScreenBase.h"

#include <QLabel>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AssetManager;
class DeviceScopeScreenControllerBase;
class QtDeviceScopeView;
class QtIconButtonWidget;
class QtSelectorWidget;
class QtTextEntryWidget;
class QtTitleWidget;
class UIGraphicsAccesoryBuilder;

// The scope screen of a unit's device tab: a bar with the capture's settings and its play/stop button above the
// last capture. The controller fills the choices and follows the capture; while one is under way the screen asks it
// for a tick every 500 ms, also while another screen shows, until it reports the capture handed over.
class QtDeviceScopeScreen : public DeviceScopeScreenBase, public QtDeviceScreenFrame {
public:
    static constexpr int kPollMilliseconds = 500;
    static constexpr double kPressLockSeconds = 0.2;
    static const std::vector<std::string>& rates();
    static const std::vector<std::string>& edges();

    // The clock of the button's debounce; tests move theirs by hand.
    QtDeviceScopeScreen(
        DeviceScopeScreenControllerBase& controller, UIGraphicsAccesoryBuilder& builder, AssetManager& assets,
        StopTimer::Now clock = [] { return StopTimer::Clock::now(); });
    ~QtDeviceScopeScreen() override;

    void* getShowable() override;
    // Shows the controller's state and, when a capture is under way, polls it.
    void loaded() override;
    // A capture under way keeps being polled while the screen is hidden.
    void unload() override {}
    void setState(ScopeScreenState& state) override;
    // Shows the capture in a new view in place of the last; a capture that cannot be drawn is said to be so.
    void setScopeView(std::unique_ptr<NamedTimedMultiSignalBuffer> capture) override;
    ScopeScreenState getState() override;

    // The play/stop button's press.
    void playPressed();
    // One tick of the capture poll: while the last state says running, ticks the controller and arms the next.
    void periodicTask();

    DeviceScopeScreenControllerBase* controller;
    UIGraphicsAccesoryBuilder* builder;
    AssetManager* assets;
    std::unique_ptr<QtIconButtonWidget> playButton;
    std::unique_ptr<QtSelectorWidget> logSetupSelector;
    std::unique_ptr<QtSelectorWidget> rateSelector;
    std::unique_ptr<QtTextEntryWidget> timeSpanEntry;
    std::unique_ptr<QtTitleWidget> triggerTitle;
    std::unique_ptr<QtSelectorWidget> triggerSelector;
    std::unique_ptr<QtSelectorWidget> edgeSelector;
    std::unique_ptr<QtTextEntryWidget> levelEntry;
    // Under the bar: why a typed time span or trigger level was refused; hidden while there is nothing to say.
    QPointer<QLabel> entryMessage;
    ScopeScreenState state;
    StopTimer pressLockTimer;
    double pressLockTime = 0.0;
    bool pressLocked = false;
    std::unique_ptr<QtDeviceScopeView> scopeView;

private:
    // The entry's text when it is wholly a number written with a point, whatever the locale; NaN otherwise. The
    // text is left as the user typed it.
    static double readNumber(QtTextEntryWidget& entry);
    // Why the capture cannot start with what the entries hold (the time span, and the trigger level when a trigger
    // is chosen); empty when it can.
    std::string entryRefusal();
    void showEntryMessage(const std::string& message);
    bool sameAsShown(const ScopeScreenState& given) const;
    // Every setting of the capture; the play/stop button is left to the caller.
    void disableSettings();
    void armPoll();
    void pollTick(std::uint64_t chain);

    // Each periodicTask starts a new chain of ticks and ends the earlier one, so that a press and a showing within
    // one period never leave two polls running.
    std::uint64_t pollChain = 0;
    // Last member: the armed ticks hold it weakly and run nothing once the screen is gone.
    LifetimeGuard guard;
};
