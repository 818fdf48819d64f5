#include "tabs/qt/device/QtDeviceMonitorScreen.h"

#include "project/RefusalText.h"
#include "tabs/qt/device/QtDeviceMonitorView.h"
#include "ui/AssetManager.h"
#include "ui/device/DeviceMonitorScreenControllerBase.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/assets/QtFontAsset.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/widgets/QtPlainLabel.h"
#include "widgets/qt/widgets/QtSelectorWidget.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace {

QWidget* widgetOf(UIShowable& showable) {
    return static_cast<QWidget*>(showable.getShowable());
}

std::string colourText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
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
    buildRefusalNote();
}

void QtDeviceMonitorScreen::buildRefusalNote() {
    refusalNote = new QWidget(root);
    const QString textStyle = QString::fromStdString("color: " + colourText(*assets, "text") + ";");
    refusalTitle = new QtPlainLabel(refusalNote);
    refusalTitle->setObjectName("refusalTitle");
    if (const auto* font = dynamic_cast<const QtFontAsset*>(assets->getFont("title"))) {
        refusalTitle->setFont(font->getQFont(0.0));
    }
    refusalTitle->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    refusalTitle->setWordWrap(true);
    refusalTitle->setStyleSheet(textStyle);
    // Plain text, as the reason quotes the file; wrapped, as it may be longer than the screen is wide.
    refusalText = new QtPlainLabel(refusalNote);
    refusalText->setObjectName("refusal");
    refusalText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    refusalText->setWordWrap(true);
    refusalText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    refusalText->setStyleSheet(textStyle);
    auto* column = new QVBoxLayout(refusalNote);
    column->addWidget(refusalTitle);
    column->addWidget(refusalText);
    refusalNote->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    refusalNote->hide();
    // Beside the view's holder, which it stands in for while shown.
    rootLayout->addWidget(refusalNote);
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
        // Without a reload the view, or the note in its place, stays as it is, hidden or shown.
        if (given.reload) {
            // A refused monitor still gets its (empty) view, so that the controller reads nothing for the last one.
            setMonitor(given.monitorData);
            showRefusal(given.monitor, given.refusal);
        }
    } else {
        monitorSelector->disable();
        if (monitorView) {
            if (QWidget* view = widgetOf(*monitorView)) {
                view->hide();
            }
        }
        showRefusal(std::string(), std::string());
    }
    state = given;
}

void QtDeviceMonitorScreen::showRefusal(const std::string& monitor, const std::string& refusal) {
    if (refusal.empty()) {
        refusalNote->hide();
        viewHolder->show();
        return;
    }
    viewHolder->hide();
    refusalTitle->setText(QString::fromStdString("Cannot show the monitor " + quotedName(monitor)));
    refusalText->setText(QString::fromStdString("The file was not read: " + refusal));
    refusalNote->show();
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
