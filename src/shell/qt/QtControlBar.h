#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "device/controller/StopTimer.h"
#include "ui/ControlBar.h"
#include "widgets/qt/widgets/QtElidedLabel.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"

class AssetManager;
class QtHBoxLayoutNM;

// The strip above the tab area: the run button at the left, the logo or the selected unit's state in the middle,
// the run time at the right. The controller pushes the unit's state every 300 ms; a press on the run button calls
// the controller and shows the expected state at once (unless the controller showed a state while it took the press,
// as one that refuses it does), then ignores further presses and states for half a second, so the bar does not
// flicker back while the unit is still reacting.
//
// A unit whose link broke is shown as lost, and the reason a unit refused its image or did not boot is shown beside
// its state, so the user sees why nothing runs.
//
// The bar holds its widgets only through guarded pointers: once the main layout has taken the root widget, Qt
// parenthood owns them.
class QtControlBar : public ControlBar {
public:
    static constexpr double kCooldownSeconds = 0.5;

    explicit QtControlBar(AssetManager& manager);
    // With the clock of the click timer given (tests move theirs by hand).
    QtControlBar(AssetManager& manager, StopTimer::Now clock);
    // Deletes the root widget only when nothing has taken it.
    ~QtControlBar() override;

    QtControlBar(const QtControlBar&) = delete;
    QtControlBar& operator=(const QtControlBar&) = delete;

    // The root widget, as a QWidget*; null once it has been deleted.
    void* getShowable() override;
    void setState(BarState state) override;

    AssetManager& manager;
    QPointer<QWidget> root;
    QPointer<QtHBoxLayoutNM> rootLayout;
    QPointer<QWidget> leftPanel;
    QPointer<QtHBoxLayoutNM> leftLayout;
    QPointer<QWidget> rightPanel;
    QPointer<QtHBoxLayoutNM> rightLayout;
    QPointer<QWidget> centerPanel;
    QPointer<QtHBoxLayoutNM> centerLayout;
    StopTimer clickTimer;
    double cooldownLength = 0.0;
    bool cooldown = false;
    std::unique_ptr<QtIconButtonWidget> runButton;
    std::unique_ptr<QtIconButtonWidget> timerIcon;
    std::unique_ptr<QtIconButtonWidget> logo;
    QPointer<QLabel> statusLabel;
    QPointer<QLabel> timeLabel;
    // Why the unit refused its image or did not boot, cut to the room the bar has; hidden when there is nothing
    // to say.
    QPointer<QtElidedLabel> errorLabel;
    BarState lastState;

    // "hh:mm:ss" of a run time, rounded to whole seconds; the hours take as many digits as they need.
    static std::string formatElapsed(double seconds);
    // The centre text of a state, as shown.
    static std::string statusText(const BarState& state);

private:
    // False while a press's cooldown runs; clears the cooldown once it is over.
    bool acceptCall();
    void pressed();
    void showState(const BarState& state);
    QString labelStyle(const std::string& colourName) const;

    std::string statusColour = "text";
    // Counts the states shown, so that a press can tell whether its controller showed one.
    std::uint64_t statesTaken = 0;
};
