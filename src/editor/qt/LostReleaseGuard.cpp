#include "editor/qt/LostReleaseGuard.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <vector>

LostReleaseGuard::LostReleaseGuard(QWidget* area, QObject* parent) : QObject(parent), area(area) {
    // Presses go to whichever widget of the board lies under the pointer, widgets made later among them, and the
    // window's deactivation goes to the window: only the application sees them all.
    QCoreApplication::instance()->installEventFilter(this);
}

LostReleaseGuard::~LostReleaseGuard() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool LostReleaseGuard::inArea(const QWidget* widget) const {
    return widget != nullptr && !area.isNull() && (widget == area || area->isAncestorOf(widget));
}

void LostReleaseGuard::releaseLost(Qt::MouseButtons down) {
    std::vector<std::pair<int, Press>> lost;
    for (const auto& [button, press] : held) {
        if (press.interrupted && !down.testFlag(static_cast<Qt::MouseButton>(button))) {
            lost.emplace_back(button, press);
        }
    }
    for (const auto& [button, press] : lost) {
        held.erase(button);
        if (press.widget) {
            QMouseEvent release(QEvent::MouseButtonRelease, press.position, press.widget->mapToGlobal(press.position),
                                static_cast<Qt::MouseButton>(button), down, Qt::NoModifier);
            QCoreApplication::sendEvent(press.widget, &release);
        }
    }
}

bool LostReleaseGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (held.empty() && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) {
        return false;
    }
    if (type == QEvent::WindowBlocked || type == QEvent::WindowDeactivate) {
        for (auto& [button, press] : held) {
            if (press.widget && press.widget->window() == widget) {
                press.interrupted = true;
            }
        }
        return false;
    }
    const bool mouseEvent = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                            type == QEvent::MouseButtonRelease || type == QEvent::MouseMove;
    if (!mouseEvent || !inArea(widget)) {
        return false;
    }
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The window system's own event reaches the widget under the pointer first; the copies passed on to its
        // parents are not spontaneous.
        if (event->spontaneous()) {
            held[mouse->button()] = {widget, mouse->position(), false};
        }
        break;
    case QEvent::MouseButtonRelease:
        held.erase(mouse->button());
        break;
    case QEvent::MouseMove:
        releaseLost(mouse->buttons());
        break;
    default:
        break;
    }
    return false;
}
