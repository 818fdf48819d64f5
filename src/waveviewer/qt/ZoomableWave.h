#pragma once

#include <QPainterPath>
#include <QPen>

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/AssetManager.h"
#include "waveviewer/AxisAdapter.h"
#include "waveviewer/ColumnReads.h"
#include "waveviewer/Wave.h"
#include "waveviewer/levels/ColumnPoints.h"
#include "waveviewer/levels/Downsampler.h"
#include "waveviewer/levels/LogWavesBuild.h"
#include "waveviewer/levels/ValueExtremes.h"

class QGraphicsPathItem;

namespace wave_viewer {

// A wave drawn from its level-of-detail pyramid: three path items show the chunk at the centre of the view and its
// two neighbours, of the level that suits the zoom. `refresh` only swaps paths when the level, the chunk or the
// columns it draws on change. All three are drawn with one pen, so that the wave looks the same wherever it lies.
//
// The paths of the chunks shown are made from the wave's samples when they are first shown (and kept while they
// stay shown), so a pyramid costs indices, not points. Each path is laid out from its chunk's first point and its
// item placed there, so that points far along a long recording keep their precision when drawn with floats.
//
// Once the wave knows the width of the view it is drawn in, its paths hold only the part of each chunk within a
// window a twentieth of a view wider than the view on either side: a chunk spans thousands of pixels at zoom 1 and far
// more zoomed in, beyond what the toolkit's painters take, and the samples out of sight would only cost frames. Within
// the window each pixel column of the view is drawn from all of its samples, by their first, lowest, highest and last
// (see columnPoints), whatever the level: the decimated samples of a level miss the extremes of every column narrower
// than the level's decimation windows. The window is made again when the view leaves it, when the view's columns no
// longer fall where the paths' columns do (a new zoom, or a move by a share of a pixel), and when it spans more than
// six view widths.
//
// A sample of plus or minus infinity has no place on the value axis: the line runs through the other samples, and a
// spike from it runs to the view's top or bottom edge where the infinity lies (see columnPoints).
//
// The items are made without parent; whoever puts the wave into a lane adds them to the lane's scene, which then owns
// them. Items that never joined a scene go with the wave. Once the scene has deleted its items, the wave touches no
// item any more: what still makes a frame of it off the window's thread may let it go there.
class ZoomableWave {
public:
    // Takes a wave prepared already, its pyramid built (on a worker; see LogWavesBuild), and shows the first view.
    // The wave must not be a refusal.
    ZoomableWave(PreparedWave prepared, std::shared_ptr<AxisAdapter>& xAxis, AssetManager* assetManager);
    ~ZoomableWave();
    ZoomableWave(const ZoomableWave&) = delete;
    ZoomableWave& operator=(const ZoomableWave&) = delete;

    // Shows the level for `zoom` (the lane view's horizontal scale) and the chunks around `centre` (seconds), for a
    // view `viewWidth` pixels wide (0: not known, whole chunks of the level's samples are shown). With a width, the
    // view's pixel columns are taken to be 1 / (zoom x time scale) seconds wide with an edge at `centre`, as the lane
    // gives it: the time at the left edge of its middle column.
    void refresh(double zoom, double centre, double viewWidth);
    // The same for the view width last given.
    void refresh(double zoom, double centre);
    // A chunk's path, cut to the window, as an item shows it.
    struct ShownChunk {
        QPainterPath path;
        double originX = 0.0;
        std::vector<Spike> spikes; // where its samples are infinite, x from originX as the path's
    };
    // What a view needs of the wave, and the paths made for it (see plan).
    struct Frame {
        ChunkChoice choice;
        double viewWidth = 0.0;
        bool unchanged = false; // what the items show serves the view
        bool newWindow = false; // the paths are cut to a new window: none shown is kept
        double windowFrom = -std::numeric_limits<double>::infinity();
        double windowTo = std::numeric_limits<double>::infinity();
        ColumnGrid columns;
        std::vector<std::pair<int, int>> toMake; // (level, chunk) of the paths to make
        std::map<std::pair<int, int>, ShownChunk> made;
        bool complete = false; // every path asked for is made: one that failed shows nothing new
    };
    // refresh in three steps, so that the waves of several lanes are made side by side, and a frame that one thread is
    // late with can be made again on another: `plan` says what the view needs (the window's thread, or wherever
    // nothing else touches the wave), `make` makes its paths (any thread, touching no item: it reads only what the
    // wave never changes once built, so that frames of one wave may be made on several threads at once, and owns what
    // it makes), `show` gives them to the items (the window's thread).
    Frame plan(double zoom, double centre, double viewWidth) const;
    void make(Frame& frame) const;
    void show(Frame frame);
    // plan and make in one, for `apply` to show: any thread, one at a time for a wave, nothing else touching it.
    // `apply` without a `prepare` before it does nothing.
    void prepare(double zoom, double centre, double viewWidth);
    void apply();
    // What `prepare` for `zoom` and `centre` may read of the wave's columns: the samples of the chunks it would
    // choose, whatever of them its window keeps.
    void addReads(double zoom, double centre, ColumnReads& reads) const;
    // Draws the wave in that theme colour, width 1, cosmetic, in all three items.
    void setColor(const std::string& name);

    std::unique_ptr<Wave> wave;
    std::shared_ptr<AxisAdapter> xAxis;
    std::unique_ptr<AxisAdapter> yAxis;
    std::unique_ptr<Downsampler> downsampler;
    AssetManager* assetManager;
    QPen pen;
    QGraphicsPathItem* centralItem = nullptr;
    QGraphicsPathItem* leftItem = nullptr;
    QGraphicsPathItem* rightItem = nullptr;
    QPainterPath emptyPath;
    int currentLevel = -1000;
    int currentChunk = -1000;
    Levels levels;
    ValueExtremes extremes;
    std::string name;
    std::string unit;
    std::string colorName;

    // The time window the paths are cut to (whole chunks: from minus to plus infinity).
    double windowFrom() const { return windowFrom_; }
    double windowTo() const { return windowTo_; }

private:
    // The three items, showing the first view.
    void createItems();

    // The path of chunk k of the level, cut to the frame's window (whole chunks for an endless one).
    ShownChunk makeChunk(int level, int k, const Frame& frame) const;
    // Gives the item chunk k of the level from `chunks` (nothing for k < 0); returns the path's element count.
    int show(QGraphicsPathItem* item, int level, int k, const std::map<std::pair<int, int>, ShownChunk>& chunks);
    // Sets the frame's window: the one the paths are cut to now, if it still serves a view of `span` seconds about
    // `centre` whose columns are `columnWidth` seconds wide, else a new one on the view's columns.
    void placeWindow(Frame& frame, double centre, double span, double columnWidth) const;

    std::map<std::pair<int, int>, ShownChunk> shown_;
    // What `prepare` made for `apply`.
    std::optional<Frame> pending_;
    double viewWidth_ = 0.0;
    double windowFrom_ = -std::numeric_limits<double>::infinity();
    double windowTo_ = std::numeric_limits<double>::infinity();
    ColumnGrid columns_;
};

} // namespace wave_viewer
