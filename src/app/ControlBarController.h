#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/BesideWindow.h"
#include "core/LifetimeGuard.h"
#include "ui/ControlBar.h"
#include "ui/ControlBarControllerBase.h"
#include "ui/MessageKind.h"

class AssetManager;
class BackgroundResourceServiceBase;
class UIGraphicsAccesoryBuilder;
class DeviceRunConfigurator;
class DeviceService;
class HILDeviceController;
struct DeviceDTO;

// The logic of the control bar: every 300 ms it shows the state of the unit whose device tab was shown last, and its
// run button starts, resumes and stops that unit. The run and stop themselves are requests on the unit's write
// thread; a stopped logging run hands its log to the background resource service. The bar it drives is the one
// that was given it (ControlBar::setController); it drives none once that bar has gone. When the unit stops
// confirming writes, the bar shows why and the user is told once, in a message, for each run that has the fault.
class ControlBarController : public ControlBarControllerBase {
public:
    static constexpr int kRefreshMilliseconds = 300;

    ControlBarController(AssetManager& assetManager, DeviceRunConfigurator& deviceConfigService,
                         DeviceService& deviceService, BackgroundResourceServiceBase& backgroundResourceService);
    ~ControlBarController() override;

    ControlBarController(const ControlBarController&) = delete;
    ControlBarController& operator=(const ControlBarController&) = delete;

    // One refresh of the bar, then the next one 300 ms later.
    virtual void periodicTask();
    // The run button while it shows "play": prepares a ready unit and queues its start (or the resume of a paused
    // unit). A unit whose project's folder has gone, or whose log would be written through a link or into something
    // other than a regular file, is not started, and the user is told why. Whether the folder is there is looked at
    // beside the window (see BesideWindow), and the unit is started once the look answers, unless the run button was
    // pressed to stop it meanwhile; while the look has not answered for BesideWindow's patience, the bar says that the
    // project's disk does not answer. From the start's queueing until the unit has taken it, the bar shows the unit
    // running, and a press of "play" on a unit that runs or whose start is queued asks for nothing.
    void clickPlayCallback() override;
    // The run button while it shows "stop": queues the unit's stop and hands over the log of a logging run; when the
    // project's folder has gone, the user is also told that the log cannot be listed, once a look beside the window
    // has answered. Until the unit has taken the stop, the bar shows it stopped, and a second press asks for nothing.
    void clickStopCallback() override;

    // Where the messages for the user go; none are shown without it.
    void setMessageBuilder(UIGraphicsAccesoryBuilder* builder) { messages = builder; }
    static constexpr const char* kWriteFaultTitle = "The unit does not answer";
    static constexpr const char* kLogInTheWayTitle = "Log file in the way";

    // The unit (serial number) whose device tab was shown last.
    void setCurrentDevice(std::string serial);
    const std::string& getCurrentDevice() const { return currentDevice; }
    const ControlBar::BarState& getBarState() const override { return barState; }

    // The bar state shown for a unit state: running 0, paused 1, ready 2, booting 3, idle 4; 5 (no unit) for any
    // other value.
    static std::int32_t barStateOf(std::int32_t unitState);

    // The body of "control bar start/resume", on the unit's write thread: starts a ready unit, resumes a paused
    // one, leaves every other state alone.
    template <typename Unit> static void startOrResume(Unit& unit) {
        if (!unit.isBooted()) {
            return;
        }
        const auto state = unit.getDeviceState().state;
        if (state == 2) {
            unit.startRun();
        } else if (state == 3) {
            unit.resumeRun();
        }
    }

private:
    // A run waiting for the look at its project's folder.
    struct Waiting {
        std::string serial;
        std::string project;
        std::string folder;
        std::uint64_t round = 0;
        bool noted = false;
    };

    // The last press queued on a unit, until the unit has run it; its token lives as long as the queued request.
    struct QueuedPress {
        std::string serial;
        std::weak_ptr<int> token;
        std::int32_t shownState = 0;
    };

    void refresh();
    // Queues the press's request on the unit; until it has run, the bar shows the unit in the state it asked for.
    void queuePress(HILDeviceController& unit, const std::string& serial, std::int32_t shownState,
                    const std::string& what, std::function<void()> request);
    // The bar state the unit's queued press asked for, while the unit has not run it.
    std::optional<std::int32_t> askedState(const std::string& serial);
    // Prepares the unit and queues its start, as the press of "play" asked (see clickPlayCallback).
    void start(const std::string& serial);
    // Has the folder of the run that waits looked at beside the window, unless a look at it is under way already:
    // its answer serves the run that waits then.
    void lookAtWaitingFolder();
    // Starts the run that waits, or refuses it when its folder has gone; nothing once Stop was pressed meanwhile.
    void takeFolderLook(const std::string& project, const std::string& folder, bool gone);
    BesideWindow<bool>& looksOf(std::map<std::string, std::unique_ptr<BesideWindow<bool>>>& looks,
                                const std::string& project);
    // Tells the user of a write fault the first time the bar shows it.
    void tellWriteFault(const std::string& deviceName);
    // Logs the text and shows it to the user.
    void tell(MessageKind kind, const std::string& title, const std::string& text);
    static std::string unitName(const DeviceDTO& device);

    AssetManager& assetManager;
    DeviceRunConfigurator& deviceConfigService;
    DeviceService& deviceService;
    BackgroundResourceServiceBase& backgroundResourceService;
    std::string currentDevice;
    ControlBar::BarState barState;
    UIGraphicsAccesoryBuilder* messages = nullptr;
    // The unit whose write fault the user was told of last; cleared when its fault clears.
    std::string faultToldFor;
    // Each project's folder looked at on its own disk's thread, for a run and for a stop.
    using Looks = std::map<std::string, std::unique_ptr<BesideWindow<bool>>>;
    Looks runLooks;
    Looks stopLooks;
    // The run waiting for its look, if any; a press of "stop" lets it go, so that it does not start.
    std::optional<Waiting> waiting;
    std::uint64_t waitRound = 0;
    std::optional<QueuedPress> queuedPress;
    // Last: a pending refresh does nothing once the controller is gone.
    LifetimeGuard lifetime;
};
