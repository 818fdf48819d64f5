/*
 * Builds waves in two stages, so that the numbers can be prepared apart from the graphics:
 * recipe() supplies the shared axis and chunk settings, prepareWave applies them to a signal, and
 * finishWave turns the result into a ZoomableWave.
 */
#include "waveviewer/qt/QtWaveViewerFactory.h"

#include "core/Logger.h"
#include "waveviewer/LogWaves.h"
#include "waveviewer/levels/Downsampler.h"

void QtWaveViewerFactory::setUpAxes() {
    if (!canvas) {
        canvas = std::make_shared<wave_viewer::Canvas>();
    }
    chunkSpan = log != nullptr ? wave_viewer::logChunkSpan(*log, pointsPerScreen, chunkDivisor) : 0.0;
    xAxis = wave_viewer::makeTimeAxis(canvas, chunkSpan, margin, levelFactor, log != nullptr ? log->duration : 0.0);
}

wave_viewer::WaveRecipe QtWaveViewerFactory::recipe() {
    // Either one missing rebuilds both: an xAxis set without a canvas is replaced, and chunkSpan
    // with it.
    if (!canvas || !xAxis) {
        setUpAxes();
    }
    return {canvas, xAxis, levelFactor, chunkSpan};
}

std::shared_ptr<wave_viewer::ZoomableWave> QtWaveViewerFactory::createWave(LogSignal& signal, std::string* refusal) {
    static const Log noLog;
    const wave_viewer::WaveRecipe made = recipe();
    wave_viewer::PreparedWave prepared = wave_viewer::prepareWave(log != nullptr ? *log : noLog, signal, made);
    // Copied before the move below gives the reason away; without a refusal the caller's string
    // keeps its old text.
    if (prepared.refusal && refusal != nullptr) {
        *refusal = *prepared.refusal;
    }
    return finishWave(std::move(prepared), signal);
}

std::shared_ptr<wave_viewer::ZoomableWave> QtWaveViewerFactory::finishWave(wave_viewer::PreparedWave prepared,
                                                                           const LogSignal& signal) {
    if (prepared.refusal) {
        ostrel::log << ostrel::ERROR << "Signal " << signal.name << " cannot be shown: " << *prepared.refusal
                    << std::endl;
        return nullptr;
    }
    // The constructor reads xAxis->max at once, so recipe() or setUpAxes() must have run before
    // finishWave.
    auto made = std::make_shared<wave_viewer::ZoomableWave>(std::move(prepared), xAxis, assetManager);
    made->name = signal.name;
    made->unit = signal.unit;
    return made;
}
