#pragma once

#include "device/controller/StopTimer.h"
#include "ui/device/DeviceConfigurationScreenBase.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class AssetManager;
class DeviceConfigurationScreenControllerBase;
class QtConfigurationWidgetBase;
class QtIconButtonWidget;
class QtSelectorWidget;
class QtSeparatorWidget;
class QtTextEntryWidget;
class QtVBoxLayoutNM;

// The configuration screen of a unit's device tab. Holds no logic: every user action calls its controller, which
// sends back what to show. Its own rules are which rows show, which controls are enabled, and a lock of 2.0 s after
// a Load click during which the controller's states are dropped (the unit has not started booting yet, so they
// would show it as idle).
class QtDeviceConfigurationScreen : public DeviceConfigurationScreenBase {
public:
    static constexpr double kLoadLockSeconds = 2.0;
    static constexpr const char* kNegativeLogSizeLimit = "The log size limit cannot be negative.";
    static const std::vector<std::string>& executionSpeeds();

    // The clock of the lock after a Load click; tests move theirs by hand.
    QtDeviceConfigurationScreen(
        DeviceConfigurationScreenControllerBase& controller, AssetManager& assets,
        StopTimer::Now clock = [] { return StopTimer::Clock::now(); });
    ~QtDeviceConfigurationScreen() override;

    void* getShowable() override;
    void setState(ConfigurationScreenState& state) override;
    ConfigurationScreenState getState() override;

    // The Load buttons' work, after the controller's: show the booting arrangement at once and lock.
    void loadClicked(bool project);

    DeviceConfigurationScreenControllerBase& controller;
    AssetManager& assets;
    QPointer<QWidget> page;
    QtVBoxLayoutNM* pageLayout;
    std::unique_ptr<QtSelectorWidget> projectSelector;
    std::unique_ptr<QtConfigurationWidgetBase> projectRow;
    std::unique_ptr<QtSeparatorWidget> firstSeparator;
    std::unique_ptr<QtSelectorWidget> configurationSelector;
    std::unique_ptr<QtConfigurationWidgetBase> configurationRow;
    std::unique_ptr<QtSelectorWidget> logSetupSelector;
    std::unique_ptr<QtConfigurationWidgetBase> logSetupRow;
    std::unique_ptr<QtSeparatorWidget> secondSeparator;
    std::unique_ptr<QtIconButtonWidget> loggingButton;
    std::unique_ptr<QtConfigurationWidgetBase> loggingRow;
    QPointer<QWidget> logPanel;
    QPointer<QtVBoxLayoutNM> logPanelLayout;
    std::unique_ptr<QtTextEntryWidget> logSizeEntry;
    std::unique_ptr<QtConfigurationWidgetBase> logSizeRow;
    std::unique_ptr<QtIconButtonWidget> overwriteButton;
    std::unique_ptr<QtConfigurationWidgetBase> overwriteRow;
    std::unique_ptr<QtSeparatorWidget> thirdSeparator;
    std::unique_ptr<QtSelectorWidget> speedSelector;
    std::unique_ptr<QtConfigurationWidgetBase> speedRow;
    ConfigurationScreenState state;
    StopTimer lockTimer;
    double lockTime = 0.0;
    bool locked = false;

private:
    QMetaObject::Connection logSizeEdited;

    std::unique_ptr<QtSelectorWidget> createSelectItem(int width);
    std::unique_ptr<QtIconButtonWidget> createIconButtonItem(const std::string& icon);
    std::unique_ptr<QtConfigurationWidgetBase> createListedField(const std::string& title, QWidget* hosted);
    void show(const ConfigurationScreenState& shown);
    void showUnitTrouble(const ConfigurationScreenState& shown);
    // The log size limit last sent by the controller, 1 before it sent one.
    std::int64_t limitInForce() const;
    // Says under the log size entry why its text is not a limit (not wholly a whole number, negative, out of the
    // range a unit takes); false then. An emptied entry is refused without a word.
    bool checkLogSizeLimit();
    // Once the user leaves the entry: a text that is not a limit is refused, and the entry shows the limit in force
    // again.
    void refuseLogSizeLimit();
};
