#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/resources/Log.h"
#include "waveviewer/AxisAdapter.h"
#include "waveviewer/BuildControl.h"
#include "waveviewer/Canvas.h"
#include "waveviewer/Wave.h"
#include "waveviewer/levels/Downsampler.h"
#include "waveviewer/levels/ValueExtremes.h"

namespace wave_viewer {

// How the waves of one log are laid out: the canvas, the time axis they share and the pyramid's numbers.
struct WaveRecipe {
    std::shared_ptr<Canvas> canvas;
    std::shared_ptr<AxisAdapter> xAxis;
    double levelFactor = 3.0;
    double chunkSpan = 0.0;
};

// Everything a wave of one signal needs before it is shown, the costly parts made already: the wave on the log's
// columns, its value axis (the range of its finite values), its pyramid and the tables of its values' extremes. Made
// on any thread; shown on the GUI thread.
struct PreparedWave {
    std::unique_ptr<Wave> wave;
    std::unique_ptr<AxisAdapter> yAxis;
    std::unique_ptr<Downsampler> downsampler;
    Levels levels;
    ValueExtremes extremes;
    // Why the signal cannot be shown (for the user), instead of the above.
    std::optional<std::string> refusal;
};

// Prepares the wave of one signal of the log, the records of its tables of extremes too. Throws BuildControl::Stopped
// when `control` asks it to stop; every other fault of the signal becomes the refusal.
PreparedWave prepareWave(const Log& log, const LogSignal& signal, const WaveRecipe& recipe,
                         BuildControl* control = nullptr);

// The same for several signals of the log that view one time column (the same numbers, as every signal of a log read
// from a file does), in one pass over their samples (see LevelsPass): each record is read once for all of them. The
// records of the tables of extremes are left to the caller (ValueExtremes::recordsFill).
std::vector<PreparedWave> prepareWaves(const Log& log, const std::vector<const LogSignal*>& signals,
                                       const WaveRecipe& recipe, BuildControl* control = nullptr);

// Prepares the waves of every signal of a log on worker threads from construction on: the signals are shared out
// among the workers, each worker preparing its share in one pass over the records. The GUI thread polls `isFinished`
// and then takes the waves.
//
// The workers share what they read (their own views of the log's columns, which keep its mapped file) and what they
// write with the build, so that the log may go before them. Going, the build asks them to stop and waits for none: a
// worker blocked in a read of the log's pages from a slow disk cannot be interrupted. It looks at the stop after each
// page it reads, ends there, and is joined off the caller's thread (see finishing_threads); what it held goes with it.
// So the build goes at once, whatever the disk, and so does the log.
class LogWavesBuild {
public:
    // `threads` 0: one per processor this process may run on, at most one per signal.
    LogWavesBuild(const Log& log, WaveRecipe recipe, unsigned threads = 0);
    // Returns at once, whatever a worker waits for.
    ~LogWavesBuild();
    LogWavesBuild(const LogWavesBuild&) = delete;
    LogWavesBuild& operator=(const LogWavesBuild&) = delete;

    // The share of the work done, from 0 to 1; 1 only once every wave is prepared.
    double fraction() const;
    // Signals whose waves are prepared.
    std::size_t preparedCount() const;
    std::size_t signalCount() const { return signalCount_; }
    // Every wave is prepared; what the workers made is then visible to the caller.
    bool isFinished() const { return preparedCount() == signalCount_; }
    // The waves, in the log's order, once finished (empty before, and after they were taken). The workers go on making
    // the records of the waves' tables of extremes (ValueExtremes::RecordsFill), which own what they read: the build
    // is kept while they are wanted, or let go to stop them.
    std::vector<PreparedWave> take();

private:
    // What the workers and the build share: the log's columns, the shares and the waves made.
    struct Shared;

    std::size_t signalCount_ = 0;
    std::shared_ptr<Shared> shared_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended; // set by the thread as it returns
    };
    std::vector<Worker> workers_;
};

} // namespace wave_viewer
