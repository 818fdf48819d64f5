#include "waveviewer/qt/QtWaveViewerFactory.h"

#include "core/Logger.h"
#include "waveviewer/Downsampler.h"
#include "waveviewer/LogWaves.h"

void QtWaveViewerFactory::setUpAxes() {
    if (!canvas) {
        canvas = std::make_shared<wave_viewer::Canvas>();
    }
    chunkSpan = log != nullptr ? wave_viewer::logChunkSpan(*log, pointsPerScreen, chunkDivisor) : 0.0;
    xAxis = wave_viewer::makeTimeAxis(canvas, chunkSpan, margin, levelFactor, log != nullptr ? log->duration : 0.0);
}

wave_viewer::WaveRecipe QtWaveViewerFactory::recipe() {
    if (!canvas || !xAxis) {
        setUpAxes();
    }
    return {canvas, xAxis, levelFactor, chunkSpan};
}

std::shared_ptr<wave_viewer::ZoomableWave> QtWaveViewerFactory::createWave(LogSignal& signal) {
    static const Log noLog;
    const wave_viewer::WaveRecipe made = recipe();
    return finishWave(wave_viewer::prepareWave(log != nullptr ? *log : noLog, signal, made), signal);
}

std::shared_ptr<wave_viewer::ZoomableWave> QtWaveViewerFactory::finishWave(wave_viewer::PreparedWave prepared,
                                                                           const LogSignal& signal) {
    if (prepared.refusal) {
        const std::string reason = *prepared.refusal;
        ostrel::log << ostrel::ERROR << "Signal " << signal.name << " cannot be shown: " << reason << std::endl;
        if (uiBuilder != nullptr && reported_.insert(reason).second) {
            uiBuilder->showMessage(MessageKind::Error, "Signal log",
                                   "The signal \"" + signal.name + "\" cannot be shown. " + reason);
        }
        return nullptr;
    }
    auto made = std::make_shared<wave_viewer::ZoomableWave>(std::move(prepared), xAxis, assetManager);
    made->name = signal.name;
    made->unit = signal.unit;
    return made;
}
