/*
 * Reads back the paths that a lane's first wave has put in its three graphics items and reduces
 * them to a lowest and highest value for each pixel column of the view. Each segment is mapped to
 * view pixels, cut at the column edges, and its ends there are turned back into values through the
 * scene and the wave's y axis. The lane must hold at least one wave.
 */
#pragma once

#include <QGraphicsPathItem>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "waveviewer/qt/lanes/WaveLane.h"

namespace waveviewer_test {

// What a lane's wave draws in each column of its view, in values: the range of its lines over the column.
inline std::vector<std::pair<double, double>> drawnColumns(wave_viewer::WaveLane& lane) {
    lane.catchUp(); // a lane out of sight is only marked stale by a zoom or fit
    const int width = static_cast<int>(lane.getViewWidth());
    // Inverted infinite bounds mark a column as empty: first stays above second until a segment
    // reaches it.
    std::vector<std::pair<double, double>> columns(
        static_cast<std::size_t>(width),
        {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
    const wave_viewer::ZoomableWave& wave = *lane.waves.front();
    const QTransform toScene = lane.view->viewportTransform().inverted();
    const auto value = [&](double x, double y) { return wave.yAxis->toValue(toScene.map(QPointF(x, y)).y()); };
    for (QGraphicsPathItem* item : {wave.leftItem, wave.centralItem, wave.rightItem}) {
        const QTransform toView = item->sceneTransform() * lane.view->viewportTransform();
        // Subpaths stay separate polygons, so a gap between them is not counted as drawn.
        for (const QPolygonF& line : item->path().toSubpathPolygons(toView)) {
            for (qsizetype i = 0; i + 1 < line.size(); ++i) {
                const QPointF a = line[i];
                const QPointF b = line[i + 1];
                const double from = std::max(std::min(a.x(), b.x()), 0.0);
                const double to = std::min(std::max(a.x(), b.x()), static_cast<double>(width));
                // A segment from (1.5, 10) to (3.5, 30) gives y 10 to 15 in column 1, 15 to 25 in
                // column 2 and 25 to 30 in column 3.
                for (int c = static_cast<int>(from); c < width && c <= static_cast<int>(to); ++c) {
                    // The segment's part within the column.
                    const double left = std::max(from, static_cast<double>(c));
                    const double right = std::min(to, c + 1.0);
                    // A segment ending just left of the view, at x -0.5, still enters column 0
                    // because the cast truncates toward zero.
                    if (right < left) {
                        continue;
                    }
                    for (const double x : {left, right}) {
                        const double y =
                            b.x() == a.x() ? a.y() : a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x());
                        auto& column = columns[static_cast<std::size_t>(c)];
                        column.first = std::min(column.first, value(x, y));
                        column.second = std::max(column.second, value(x, y));
                    }
                    // For a vertical segment the interpolation above yields only a's y, to avoid
                    // dividing by zero, so both ends are added here.
                    if (b.x() == a.x()) {
                        auto& column = columns[static_cast<std::size_t>(c)];
                        column.first = std::min({column.first, value(a.x(), a.y()), value(b.x(), b.y())});
                        column.second = std::max({column.second, value(a.x(), a.y()), value(b.x(), b.y())});
                    }
                }
            }
        }
    }
    return columns;
}

} // namespace waveviewer_test
