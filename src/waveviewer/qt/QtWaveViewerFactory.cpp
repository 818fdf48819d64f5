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

std::shared_ptr<wave_viewer::ZoomableWave> QtWaveViewerFactory::createWave(LogSignal& signal) {
    if (!canvas || !xAxis) {
        setUpAxes();
    }
    static const Log noLog;
    const Log& source = log != nullptr ? *log : noLog;
    auto wave = wave_viewer::makeWave(source, signal);
    auto yAxis = wave_viewer::makeValueAxis(canvas, signal.values);
    auto downsampler = std::make_unique<wave_viewer::Downsampler>(levelFactor, chunkSpan);
    try {
        auto made = std::make_shared<wave_viewer::ZoomableWave>(std::move(wave), xAxis, std::move(yAxis),
                                                                std::move(downsampler), assetManager);
        made->name = signal.name;
        made->unit = signal.unit;
        return made;
    } catch (const wave_viewer::WaveRefusal& refusal) {
        const std::string reason = refusal.what();
        ostrel::log << ostrel::ERROR << "Signal " << signal.name << " cannot be shown: " << reason << std::endl;
        if (uiBuilder != nullptr && reported_.insert(reason).second) {
            uiBuilder->showMessage(MessageKind::Error, "Signal log",
                                   "The signal \"" + signal.name + "\" cannot be shown. " + reason);
        }
        return nullptr;
    }
}
