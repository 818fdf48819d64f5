#pragma once

// Lanes as the viewer stacks them: a time lane above wave lanes of one log, each lane given one wave, fitted to the
// whole recording as the viewer fits them (time first, then every lane on the time lane's zoom and centre, then the
// values). Include before any Qt header (see LogFixture.h).

#include "LogFixture.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/files/log/OslogFormat.h"
#include "model/files/log/StudioLogParser.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "support/TempDir.h"
#include "waveviewer/LaneTexts.h"
#include "waveviewer/qt/QtWaveViewerFactory.h"
#include "waveviewer/qt/lanes/TimeLane.h"
#include "waveviewer/qt/lanes/WaveLane.h"
#include "widgets/qt/LightThemeManager.h"

namespace lane_stack {

// A recording as the studio writes it, read back through the log reader: `count` signals sampled every `period`
// seconds from `firstTime`. Signal 0 is a damped sine with a little noise around 2.5, signal 1 a square wave on a
// slow ramp, any further one a sawtooth.
inline std::unique_ptr<Log> recordedLog(std::size_t count, std::size_t samples, double period, double firstTime) {
    std::vector<std::string> names;
    for (std::size_t s = 0; s < count; ++s) {
        names.push_back(s == 0 ? "voltage" : s == 1 ? "current" : "signal" + std::to_string(s));
    }
    std::vector<char> bytes = ostrel::oslog::encodeHeader(names);
    unsigned noise = 12345;
    std::vector<double> values(count);
    for (std::size_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) * period;
        noise = noise * 1103515245u + 12345u;
        const double jitter = (static_cast<double>((noise >> 16) & 0x7fff) / 32767.0 - 0.5) * 0.05;
        for (std::size_t s = 0; s < count; ++s) {
            if (s == 0) {
                values[s] = 2.5 + 2.0 * std::exp(-t / 6.0) * std::sin(2.0 * M_PI * 0.8 * t) + jitter;
            } else if (s == 1) {
                values[s] = 0.1 * t + (std::fmod(t, 2.0) < 1.0 ? 1.0 : -1.0);
            } else {
                values[s] = std::fmod(t * static_cast<double>(s), 1.0);
            }
        }
        ostrel::oslog::appendRecord(bytes, firstTime + t, values);
    }
    const ostrel_test::TempDir folder;
    const std::string path = (folder / "recording.oslog").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::ifstream in(path, std::ios::binary);
    std::unique_ptr<Resource> read = StudioLogParser().read(in, bytes.size()).take();
    auto log = std::unique_ptr<Log>(dynamic_cast<Log*>(read.release()));
    if (log) {
        log->updateTiming();
    }
    return log;
}

// Brings a lane's view to show [dataMin, 1.1 x dataMax], as the viewer's fit does.
inline void fitTime(wave_viewer::Lane& lane) {
    const wave_viewer::AxisAdapter& axis = *lane.xAxis;
    const double p1 = axis.toPixel(axis.dataMin);
    const double p2 = axis.toPixel(1.1 * axis.dataMax);
    if (p1 >= p2) {
        return;
    }
    const double w = p2 - p1;
    const double f = (lane.getViewWidth() / w) / std::pow(1.3, lane.getZoomIndex());
    const int step = static_cast<int>(std::log(f) / std::log(1.3));
    lane.view->zoom(step, 0);
    lane.view->centerOn(p1 + 0.5 * w, 0.0);
}

// A time lane and one wave lane per signal of the log, in a column `width` pixels wide.
struct Stack {
    Stack(std::unique_ptr<Log> recorded, int width) : log(std::move(recorded)) {
        factory.assetManager = &ostrel_test::lightTheme();
        factory.log = log.get();
        factory.setUpAxes();
        column = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(column.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        timeLane = std::make_unique<wave_viewer::TimeLane>(factory.assetManager, factory.xAxis);
        layout->addWidget(timeLane->widget);
        const auto& colours = wave_viewer::waveColorNames();
        for (std::size_t s = 0; s < log->signals.size(); ++s) {
            auto lane = std::make_unique<wave_viewer::WaveLane>(factory.assetManager, factory.xAxis);
            auto wave = factory.createWave(log->signals[s]);
            if (!wave) {
                continue;
            }
            lane->waves.push_back(wave);
            lane->scene->addItem(wave->leftItem);
            lane->scene->addItem(wave->centralItem);
            lane->scene->addItem(wave->rightItem);
            wave->setColor(colours[s % colours.size()]);
            lane->control.nameLabel->setText(QString::fromStdString(log->signals[s].name));
            layout->addWidget(lane->widget);
            waveLanes.push_back(std::move(lane));
        }
        layout->addStretch();
        column->resize(width, timeLane->widget->height() +
                                  static_cast<int>(waveLanes.size()) * 20 * factory.assetManager->getmPx());
        column->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(column.get()));
        fit();
    }
    ~Stack() {
        // The lanes take their widgets out of the column as they go.
        waveLanes.clear();
        timeLane.reset();
    }

    // Time, lanes on the time lane, values: as the viewer fits.
    void fit() {
        fitTime(*timeLane);
        for (auto& lane : waveLanes) {
            fitTime(*lane);
        }
        for (auto& lane : waveLanes) {
            lane->syncTo(timeLane.get());
        }
        timeLane->syncTo(timeLane.get());
        for (auto& lane : waveLanes) {
            lane->fitY();
        }
    }

    ostrel_test::ScriptedAccessoryBuilder builder;
    std::unique_ptr<Log> log;
    QtWaveViewerFactory factory;
    std::unique_ptr<QWidget> column;
    std::unique_ptr<wave_viewer::TimeLane> timeLane;
    std::vector<std::unique_ptr<wave_viewer::WaveLane>> waveLanes;
};

} // namespace lane_stack
