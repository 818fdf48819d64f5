#include <gtest/gtest.h>

#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "waveviewer/qt/ColumnRuns.h"

using wave_viewer::ColumnRuns;

namespace {

// Column -> its first and last row, as drawn.
std::map<int, std::pair<int, int>> rowsByColumn(const QVector<QRect>& runs) {
    std::map<int, std::pair<int, int>> rows;
    for (const QRect& run : runs) {
        EXPECT_EQ(run.width(), 1);
        EXPECT_TRUE(rows.emplace(run.left(), std::pair{run.top(), run.bottom()}).second) << "column " << run.left();
    }
    return rows;
}

QPainterPath lineThrough(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    return path;
}

const QRect kArea(0, 0, 10, 20);

QVector<QRect> runsOf(const QPainterPath& path, const QRect& area, const QTransform& toDevice = QTransform()) {
    ColumnRuns runs(area);
    runs.addPath(path, toDevice);
    return runs.rects();
}

} // namespace

TEST(ColumnRunsTest, EachColumnHoldsTheRowsItsLinesCrossThere) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QPainterPath twoLines = lineThrough({{0.5, 2.5}, {1.5, 2.5}});
    twoLines.moveTo(4.5, 9.5);
    twoLines.lineTo(5.5, 9.5);
    struct Case {
        const char* name;
        QPainterPath path;
        std::map<int, std::pair<int, int>> rows;
    } cases[] = {
        // Four points in a column, as a wave far zoomed out draws it: the column's lowest to highest, and the lines
        // to the next column's first point share the edge's row with it.
        {"dense",
         lineThrough({{0.1, 5.0}, {0.4, 12.7}, {0.6, 3.2}, {0.9, 8.0}, {1.1, 8.0}, {1.5, 15.9}, {1.9, 9.0}}),
         {{0, {3, 12}}, {1, {8, 15}}}},
        // A line across columns takes, in each, the rows whose centres it passes between where it enters and where it
        // leaves (a line ending on a column's edge only touches that column); one that passes no centre in a column,
        // the row at its middle there.
        {"sloped", lineThrough({{0.0, 0.0}, {4.0, 8.0}}), {{0, {0, 1}}, {1, {2, 3}}, {2, {4, 5}}, {3, {6, 7}}}},
        {"between centres", lineThrough({{6.2, 3.6}, {6.8, 4.4}}), {{6, {4, 4}}}},
        {"flat", lineThrough({{2.5, 7.5}, {5.5, 7.5}}), {{2, {7, 7}}, {3, {7, 7}}, {4, {7, 7}}, {5, {7, 7}}}},
        // Subpaths are not joined, and points that are not finite are passed over.
        {"two lines", twoLines, {{0, {2, 2}}, {1, {2, 2}}, {4, {9, 9}}, {5, {9, 9}}}},
        {"not finite",
         lineThrough({{0.5, 1.5}, {1.5, nan}, {2.5, inf}, {3.5, 1.5}}),
         {{0, {1, 1}}, {1, {1, 1}}, {2, {1, 1}}, {3, {1, 1}}}},
        // What lies beyond the area is cut at its edges: a spike to far beyond the bottom, a line leaving at the right.
        {"spike", lineThrough({{3.5, 4.2}, {3.5, 1e6}}), {{3, {4, 19}}}},
        {"past the edges", lineThrough({{-5.0, -30.0}, {20.0, -30.0}, {20.0, 50.0}}), {}},
        {"leaving", lineThrough({{8.5, 1.0}, {12.5, 1.0}}), {{8, {1, 1}}, {9, {1, 1}}}},
        {"one point", lineThrough({{2.5, 3.5}}), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowsByColumn(runsOf(c.path, kArea)), c.rows) << c.name;
    }
}

TEST(ColumnRunsTest, AnAreaAwayFromTheOriginKeepsItsColumnsAndRows) {
    const QRect area(100, 50, 4, 10);
    const auto rows = rowsByColumn(runsOf(lineThrough({{99.0, 40.0}, {101.5, 55.5}, {105.0, 55.5}}), area));
    // The line leaves the area's first column at y 52.4, cut at the area's top; the area's last column is 103.
    const std::map<int, std::pair<int, int>> expected{
        {100, {50, 51}}, {101, {52, 55}}, {102, {55, 55}}, {103, {55, 55}}};
    EXPECT_EQ(rows, expected);
}

TEST(ColumnRunsTest, PathsAreMappedAsTheyAreReadAndJoinedInTheirColumns) {
    // A wave in scene units, as a lane holds it: seconds across, values up.
    const QPainterPath wave = lineThrough({{0.0, 1.0}, {0.02, -1.0}, {0.04, 0.5}, {0.1, 0.5}});
    QTransform toDevice;
    toDevice.translate(2.0, 10.0);
    toDevice.scale(100.0, -4.0);
    EXPECT_EQ(rowsByColumn(runsOf(wave, kArea, toDevice)), rowsByColumn(runsOf(toDevice.map(wave), kArea)));
    // A second path, as a wave's spikes, adds to the same columns.
    ColumnRuns runs(kArea);
    runs.addPath(wave, toDevice);
    runs.addPath(lineThrough({{5.5, 8.0}, {5.5, -1e6}}), QTransform());
    const auto rows = rowsByColumn(runs.rects());
    ASSERT_EQ(rows.count(5), 1U);
    EXPECT_EQ(rows.at(5), std::pair(0, 10)); // the wave passes rows 8 to 10 there, the spike 0 to 8
}
