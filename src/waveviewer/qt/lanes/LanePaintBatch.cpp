#include "waveviewer/qt/lanes/LanePaintBatch.h"

#include <QCoreApplication>
#include <QEvent>

namespace wave_viewer {

void LanePaintBatch::hold(Lane& lane) {
    if (!lane.view || !lane.scene) {
        return;
    }
    QWidget* viewport = lane.view->viewport();
    for (const Held& held : held_) {
        if (held.viewport == viewport) {
            return;
        }
    }
    // Only a viewport drawn now is held: one already held by someone else is left to them.
    if (!viewport->updatesEnabled()) {
        return;
    }
    viewport->setUpdatesEnabled(false);
    held_.push_back({viewport, lane.scene.data(), lane.view.data()});
}

LanePaintBatch::~LanePaintBatch() {
    // The scenes' changes, and the views' own deferred work on their new transforms, while nothing can paint.
    for (const Held& held : held_) {
        if (held.scene) {
            QCoreApplication::sendPostedEvents(held.scene, QEvent::MetaCall);
        }
        if (held.view) {
            QCoreApplication::sendPostedEvents(held.view, QEvent::MetaCall);
        }
    }
    // Each view then paints once, whole, on the next turn.
    for (const Held& held : held_) {
        if (held.viewport) {
            held.viewport->setUpdatesEnabled(true);
        }
    }
}

} // namespace wave_viewer
