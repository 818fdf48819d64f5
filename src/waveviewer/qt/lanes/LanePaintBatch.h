#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

#include "waveviewer/qt/lanes/Lane.h"

namespace wave_viewer {

// Holds the drawing of the lanes a step changes until the step is done, so that each of them paints once for it.
//
// A lane's scene hands its items' changes to its view on a later turn of the event loop, and in doing so has the
// window paint at once whatever it has pending: the first scene to do so paints every lane changed by the step, and
// each other lane's scene then marks its view for a second paint of the same picture. Held, the views take all their
// scenes' changes while they cannot paint, and paint once each when the batch goes.
class LanePaintBatch {
public:
    LanePaintBatch() = default;
    ~LanePaintBatch();
    LanePaintBatch(const LanePaintBatch&) = delete;
    LanePaintBatch& operator=(const LanePaintBatch&) = delete;

    // The lane paints when the batch goes, not before.
    void hold(Lane& lane);

private:
    struct Held {
        QPointer<QWidget> viewport;
        QPointer<QObject> scene;
        QPointer<QObject> view;
    };
    std::vector<Held> held_;
};

} // namespace wave_viewer
