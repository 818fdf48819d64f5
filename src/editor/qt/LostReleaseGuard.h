#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <map>

// Gives the widgets of a board the releases the window system never brought them. A release is lost when another
// window takes over while a button is down on the board: a window opened mid-drag (a message, a part's window)
// blocks the board's window, or another window or application becomes active, and the release goes there. Once that
// has happened, the next move over the board that comes without the button tells that the button is up: before the
// move goes on, the guard hands the widget that took the press its release, at the point of the press, so that no
// drag, resize or rubber band of the editor outlives the press.
class LostReleaseGuard : public QObject {
public:
    // Watches `area` and every widget in it, through the application's events, for as long as both live.
    LostReleaseGuard(QWidget* area, QObject* parent);
    ~LostReleaseGuard() override;

    LostReleaseGuard(const LostReleaseGuard&) = delete;
    LostReleaseGuard& operator=(const LostReleaseGuard&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Press {
        QPointer<QWidget> widget;
        QPointF position;
        // Another window took over since the press: its release may have gone there.
        bool interrupted = false;
    };

    bool inArea(const QWidget* widget) const;
    void releaseLost(Qt::MouseButtons down);

    QPointer<QWidget> area;
    // By button: the widget the window system gave the press to, while its release has not come.
    std::map<int, Press> held;
};
