#pragma once

#include <memory>
#include <string>

#include "model/resources/Log.h"
#include "ui/AssetManager.h"
#include "waveviewer/AxisAdapter.h"
#include "waveviewer/Canvas.h"
#include "waveviewer/levels/LogWavesBuild.h"
#include "waveviewer/qt/ZoomableWave.h"

// Turns the signals of one recorded log into level-of-detail waves on one shared time axis. A plain record: its
// creator fills the fields (or calls `setUpAxes` for the chunk span and time axis) and then calls `createWave` once
// per signal. Every wave views the log's columns, so the log must outlive the waves.
class QtWaveViewerFactory {
public:
    // chunkSpan and xAxis from the log: three level-0 chunks of every wave together hold pointsPerScreen samples,
    // and the time axis runs from 0 (the log's first sample) to the log's duration. Makes the canvas if there is none.
    void setUpAxes();

    // A new wave of the signal, named after it; null when its samples cannot be shown, with why in `refusal` when
    // given. The factory tells the user nothing: its owner tells the refusals of all its signals at once.
    std::shared_ptr<wave_viewer::ZoomableWave> createWave(LogSignal& signal, std::string* refusal = nullptr);

    // The numbers a wave is prepared with off the GUI thread (wave_viewer::prepareWave, LogWavesBuild); the axes are
    // set up first if they are not yet.
    wave_viewer::WaveRecipe recipe();
    // The wave of the signal from what was prepared for it, as createWave makes it: null when it was refused (the
    // prepared wave says why).
    std::shared_ptr<wave_viewer::ZoomableWave> finishWave(wave_viewer::PreparedWave prepared, const LogSignal& signal);

    double pointsPerScreen = 30000.0;
    double margin = 1.1;
    double chunkDivisor = 3.0;
    double levelFactor = 3.0;
    AssetManager* assetManager = nullptr;
    Log* log = nullptr;
    std::shared_ptr<wave_viewer::Canvas> canvas;
    double chunkSpan = 0.0;
    std::shared_ptr<wave_viewer::AxisAdapter> xAxis;
};
