#include "waveviewer/qt/device/QtDeviceMonitorScreen.h"

#include "ui/AssetManager.h"
#include "ui/DeviceMonitorScreenControllerBase.h"
#include "ui/WidgetAttributes.h"
#include "ui/qt/layout/QtHBoxLayoutNM.h"
#include "ui/qt/widgets/QtSelectorWidget.h"
#include "waveviewer/qt/device/QtDeviceMonitorView.h"

#include <QPointer>

#include <utility>

namespace {

QWidget* widgetOf(UIShowable& showable) {
    return static_cast<QWidget*>(showable.getShowable());
}

} // namespace

QtDeviceMonitorScreen::QtDeviceMonitorScreen(DeviceMonitorScreenControllerBase& controller, AssetManager& assets)
    : QtDeviceScreenFrame(assets, QBoxLayout::TopToBottom), controller(&controller), assets(&assets) {
    auto look = std::make_unique<WidgetAttributes>();
    look->alignment = 0;
    look->paddingLeft = 10.0f;
    monitorSelector = std::make_unique<QtSelectorWidget>(std::move(look), &assets);
    topBarLayout->addWidget(widgetOf(*monitorSelector));
    topBarLayout->addStretch();
    monitorSelector->changeCallback = [this] { monitorChosen(); };
    monitorSelector->disable();
}

// The kit objects go first (their toolkit widgets belong to the root), then the view; the frame then deletes the root
// with the view's scroll area, which the tab may still hold in its layout.
QtDeviceMonitorScreen::~QtDeviceMonitorScreen() {
    active = false;
    // Hidden while its kit widgets are still there: an entry of the view that holds the focus hands it on now, not
    // when the root goes.
    if (monitorView) {
        if (QWidget* view = widgetOf(*monitorView)) {
            view->hide();
        }
    }
    monitorSelector.reset();
    monitorView.reset();
}

void* QtDeviceMonitorScreen::getShowable() {
    return static_cast<QWidget*>(root.data());
}

void QtDeviceMonitorScreen::monitorChosen() {
    // The controller stores the choice on the unit and, for a monitor other than the loaded one, sends a state
    // that rebuilds the view.
    controller->selectMonitor(monitorSelector->getValue());
}

void QtDeviceMonitorScreen::loaded() {
    active = true;
    ++refreshChain;
    controller->updateState();
    if (active) {
        controller->updateGraphics();
        armRefresh();
    }
}

void QtDeviceMonitorScreen::unload() {
    active = false;
}

void QtDeviceMonitorScreen::armRefresh() {
    // Owned by the screen and checked against the controller too: neither a destroyed screen nor a destroyed
    // controller is reached by a tick that was already armed.
    const std::uint64_t chain = refreshChain;
    std::weak_ptr<void> controllerAlive = controller->lifetime();
    assets->executeAfter(kRefreshMilliseconds, guard, [this, chain, controllerAlive] {
        if (!controllerAlive.expired()) {
            tick(chain);
        }
    });
}

void QtDeviceMonitorScreen::tick(std::uint64_t chain) {
    if (!active || chain != refreshChain) {
        return;
    }
    controller->updateGraphics();
    armRefresh();
}

void QtDeviceMonitorScreen::setState(MonitorScreenState& given) {
    if (given.enabled) {
        monitorSelector->enable();
        monitorSelector->setValueList(given.monitors);
        monitorSelector->set(given.monitor);
        // Without a reload the view stays as it is, hidden or shown.
        if (given.reload) {
            setMonitor(given.monitorData);
        }
    } else {
        monitorSelector->disable();
        if (monitorView) {
            if (QWidget* view = widgetOf(*monitorView)) {
                view->hide();
            }
        }
    }
    state = given;
}

void QtDeviceMonitorScreen::setMonitor(Monitor& monitor) {
    QPointer<QWidget> old = monitorView ? widgetOf(*monitorView) : nullptr;
    if (old) {
        viewHolderLayout->removeWidget(old);
        old->hide();
    }
    std::unique_ptr<DeviceMonitorViewBase> previous = std::move(monitorView);
    monitorView = std::make_unique<QtDeviceMonitorView>(monitor, *controller, *assets);
    // The view leaves its widget to the holder it was placed in: once it has gone, its widget goes too.
    previous.reset();
    delete old.data();
    if (QWidget* view = widgetOf(*monitorView)) {
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        viewHolderLayout->addWidget(view);
    }
    controller->setViewNames(monitorView->getSignalNames(), monitorView->getBufferNames());
}

DeviceMonitorScreenBase::MonitorScreenState QtDeviceMonitorScreen::getState() {
    return state;
}
