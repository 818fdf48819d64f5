#pragma once

#include <QPainterPath>
#include <QPen>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "ui/AssetManager.h"
#include "waveviewer/AxisAdapter.h"
#include "waveviewer/Downsampler.h"
#include "waveviewer/Wave.h"

class QGraphicsPathItem;

namespace wave_viewer {

// A wave drawn from its level-of-detail pyramid: three path items show the chunk at the centre of the view and its
// two neighbours, of the level that suits the zoom. `refresh` only swaps paths when the level or chunk changes.
//
// The paths of the chunks shown are made from the wave's samples when they are first shown (and kept while they
// stay shown), so a pyramid costs indices, not points. Each path is laid out from its chunk's first point and its
// item placed there, so that points far along a long recording keep their precision when drawn with floats.
//
// The items are made without parent; whoever puts the wave into a lane adds them to the lane's scene, which then owns
// them. Items that never joined a scene go with the wave.
class ZoomableWave {
public:
    // Builds the pyramid and shows the first view. Throws WaveRefusal, with a message for the user, for samples that
    // cannot be chunked.
    ZoomableWave(std::unique_ptr<Wave> wave, std::shared_ptr<AxisAdapter>& xAxis, std::unique_ptr<AxisAdapter> yAxis,
                 std::unique_ptr<Downsampler> downsampler, AssetManager* assetManager);
    ~ZoomableWave();
    ZoomableWave(const ZoomableWave&) = delete;
    ZoomableWave& operator=(const ZoomableWave&) = delete;

    // Shows the level for `zoom` (the lane view's horizontal scale) and the chunks around `centre` (seconds).
    void refresh(double zoom, double centre);
    // Draws the wave in that theme colour: width 2 in the centre, 1 on the sides, cosmetic.
    void setColor(const std::string& name);

    std::unique_ptr<Wave> wave;
    std::shared_ptr<AxisAdapter> xAxis;
    std::unique_ptr<AxisAdapter> yAxis;
    std::unique_ptr<Downsampler> downsampler;
    AssetManager* assetManager;
    QPen centralPen;
    QPen leftPen;
    QPen rightPen;
    QGraphicsPathItem* centralItem = nullptr;
    QGraphicsPathItem* leftItem = nullptr;
    QGraphicsPathItem* rightItem = nullptr;
    QPainterPath emptyPath;
    int currentLevel = -1000;
    int currentChunk = -1000;
    Levels levels;
    std::string name;
    std::string unit;
    std::string colorName;

private:
    struct ShownChunk {
        QPainterPath path;
        double originX = 0.0;
    };
    // Gives the item chunk k of the level (nothing for k < 0); returns the path's element count.
    int show(QGraphicsPathItem* item, int level, int k, std::map<std::pair<int, int>, ShownChunk>& kept);

    std::map<std::pair<int, int>, ShownChunk> shown_;
};

} // namespace wave_viewer
