#include "waveviewer/levels/ColumnPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace wave_viewer {

namespace {

// The first index in [lo, hi) whose time is at or after `edge`, hi when there is none; looked for from `guess`
// outward, so that a good guess costs a few reads however long the recording.
std::size_t firstAtOrAfter(const WaveTimes& t, std::size_t lo, std::size_t hi, double edge, std::size_t guess) {
    if (lo >= hi) {
        return hi;
    }
    guess = std::clamp(guess, lo, hi - 1);
    std::size_t below = lo; // the answer is at least this
    std::size_t above = hi; // and at most this
    if (!(t[guess] < edge)) {
        above = guess;
        for (std::size_t step = 1; above > below; step *= 2) {
            const std::size_t probe = above - std::min(step, above - below);
            if (t[probe] < edge) {
                below = probe + 1;
                break;
            }
            above = probe;
        }
    } else {
        below = guess + 1;
        for (std::size_t step = 1; below < above; step *= 2) {
            const std::size_t probe = below + std::min(step, above - below) - 1;
            if (!(t[probe] < edge)) {
                above = probe;
                break;
            }
            below = probe + 1;
        }
    }
    while (below < above) {
        const std::size_t middle = below + (above - below) / 2;
        if (t[middle] < edge) {
            below = middle + 1;
        } else {
            above = middle;
        }
    }
    return below;
}

constexpr double INF = std::numeric_limits<double>::infinity();

// What draws the columns, in time order: the samples of the line, and the spikes toward an infinity that a column
// holds besides them, each from one of those samples (after it).
struct ColumnSamples {
    struct Sample {
        std::size_t index;
        double time;
        double value;
    };
    struct Spike {
        std::size_t index;
        bool plus; // toward plus infinity
    };
    std::vector<Sample> kept;
    std::vector<Spike> spikes;
};

// The spikes of a column of samples first to last that holds an infinity, where neither end sample is that infinity
// (which is then a spike of its own): from its highest toward plus infinity, from its lowest toward minus infinity.
void addSpikes(const LogColumn& values, std::size_t first, std::size_t last, const ValueExtremes::Found& found,
               std::vector<ColumnSamples::Spike>& spikes) {
    const auto ends = [&](double value) { return values[first] == value || values[last] == value; };
    const bool plus = found.plusInfinity && !ends(INF);
    const bool minus = found.minusInfinity && !ends(-INF);
    // In time order.
    if (plus && (!minus || found.highest <= found.lowest)) {
        spikes.push_back({found.highest, true});
    }
    if (minus) {
        spikes.push_back({found.lowest, false});
    }
    if (plus && minus && found.highest > found.lowest) {
        spikes.push_back({found.highest, true});
    }
}

// Of each column its first, lowest, highest and last sample, and where it holds an infinity that none of those is, a
// spike from its highest (plus) or lowest (minus), into `samples` (emptied first, its room kept).
//
// Only the samples at the columns' edges are read from the wave: the lowest and highest values come from the tables
// of extremes, and where a column holds more than a few samples its lowest and highest are placed in time by their
// index, between its first and last sample. That keeps them in their column, where they draw the same range, and
// spares two reads a column from all over a log read in place from its file, each from a page of its own.
void columnSamples(const Wave& wave, const ValueExtremes& extremes, std::size_t first, std::size_t last,
                   const ColumnGrid& grid, ColumnSamples& samples) {
    const WaveTimes& t = wave.times;
    const LogColumn& values = wave.values;
    const double period = wave.samplingTime;
    const bool evenlySampled = std::isfinite(period) && period > 0.0;
    std::vector<ColumnSamples::Sample>& kept = samples.kept;
    std::vector<ColumnSamples::Spike>& spikes = samples.spikes;
    kept.clear();
    spikes.clear();
    const auto keep = [&kept](std::size_t index, double time, double value) {
        if (kept.empty() || index > kept.back().index) {
            kept.push_back({index, time, value});
        }
    };
    // The edges of the columns a few ahead are asked for, with the tables there, and, nearer, the values the tables
    // name: each column then finds its reads at hand, instead of waiting for them one after another, as each column's
    // search waits for the edge where the one before ended.
    constexpr double TABLES_AHEAD = 8.0;
    constexpr double VALUES_AHEAD = 4.0;
    const double perColumn = evenlySampled ? grid.width / period : 0.0;
    const bool asking = perColumn >= 8.0;
    const LogColumn& recorded = t.recorded();
    std::size_t i = first;
    while (i <= last) {
        if (asking) {
            const auto edgeAhead = [&](double columns) {
                return std::min(i + static_cast<std::size_t>(columns * perColumn), last);
            };
            const std::size_t far = edgeAhead(TABLES_AHEAD);
            __builtin_prefetch(recorded.address(far));
            __builtin_prefetch(recorded.address(far - 1));
            extremes.askTables(far);
            extremes.askValues(values, edgeAhead(VALUES_AHEAD));
        }
        const double firstTime = t[i];
        const double column = std::floor((firstTime - grid.origin) / grid.width);
        const double edge = grid.origin + (column + 1.0) * grid.width;
        // About as many samples as the sampling period puts before the edge.
        const double ahead = evenlySampled ? std::floor((edge - firstTime) / period) : 0.0;
        const double bound = static_cast<double>(last - i);
        const std::size_t guess = i + 1 + static_cast<std::size_t>(std::clamp(ahead, 0.0, bound));
        const std::size_t end = firstAtOrAfter(t, i + 1, last + 1, edge, guess);
        const std::size_t lastHere = end - 1;
        if (lastHere - i < 4) {
            for (std::size_t k = i; k <= lastHere; ++k) {
                keep(k, t[k], values[k]);
            }
        } else {
            // Where among equal values the lowest or highest lies draws the same: any of them will do.
            const ValueExtremes::Found found = extremes.find(values, i, end, ValueExtremes::Ties::Any);
            const double lastTime = t[lastHere];
            const double span = static_cast<double>(lastHere - i);
            const auto placed = [&](std::size_t index, double value) {
                const double share = static_cast<double>(index - i) / span;
                keep(index, index == lastHere ? lastTime : firstTime + (lastTime - firstTime) * share, value);
            };
            keep(i, firstTime, values[i]);
            if (found.lowest <= found.highest) {
                placed(found.lowest, found.low);
                placed(found.highest, found.high);
            } else {
                placed(found.highest, found.high);
                placed(found.lowest, found.low);
            }
            keep(lastHere, lastTime, values[lastHere]);
            if (found.plusInfinity || found.minusInfinity) [[unlikely]] {
                addSpikes(values, i, lastHere, found, spikes);
            }
        }
        i = end;
    }
}

// The line through the samples kept, laid out from its first point, the outer two moved along their lines onto the
// window's edges (left, right, in pixels) where they lie beyond them; for values without an infinity, in one pass.
ChunkPoints lineThrough(const std::vector<ColumnSamples::Sample>& kept, double left, double right,
                        const AxisAdapter& xAxis, const AxisAdapter& yAxis) {
    ChunkPoints points;
    const auto at = [&](const ColumnSamples::Sample& sample) {
        return std::pair<double, double>{xAxis.toPixel(sample.time), yAxis.toPixel(sample.value)};
    };
    // The point of the line a..b at x, for an x between them.
    const auto onLine = [](std::pair<double, double> a, std::pair<double, double> b, double x) {
        return std::pair<double, double>{x, a.second + (b.second - a.second) * ((x - a.first) / (b.first - a.first))};
    };
    points.xs.reserve(kept.size());
    points.ys.reserve(kept.size());
    auto start = at(kept.front());
    const auto second = at(kept[1]);
    if (start.first < left && second.first > start.first) {
        start = onLine(start, second, left);
    }
    auto end = at(kept.back());
    const auto beforeEnd = at(kept[kept.size() - 2]);
    if (end.first > right && end.first > beforeEnd.first) {
        end = onLine(beforeEnd, end, right);
    }
    points.originX = start.first;
    points.xs.push_back(0.0);
    points.ys.push_back(start.second);
    for (std::size_t k = 1; k + 1 < kept.size(); ++k) {
        const auto p = at(kept[k]);
        points.xs.push_back(p.first - points.originX);
        points.ys.push_back(p.second);
    }
    points.xs.push_back(end.first - points.originX);
    points.ys.push_back(end.second);
    return points;
}

// The same where the values hold an infinity: the line through the samples that are not infinite and, for the others
// and the columns' spikes, the spikes within the window.
ChunkPoints lineAndSpikes(const ColumnSamples& samples, double left, double right, const AxisAdapter& xAxis,
                          const AxisAdapter& yAxis) {
    // The points in scene pixels, a spike's as its infinity; then the spikes taken out of them.
    ChunkPoints drawn;
    const std::size_t count = samples.kept.size() + samples.spikes.size();
    drawn.xs.reserve(count);
    drawn.ys.reserve(count);
    std::size_t spike = 0;
    for (const ColumnSamples::Sample& sample : samples.kept) {
        drawn.xs.push_back(xAxis.toPixel(sample.time));
        drawn.ys.push_back(yAxis.toPixel(sample.value));
        for (; spike < samples.spikes.size() && samples.spikes[spike].index == sample.index; ++spike) {
            drawn.xs.push_back(drawn.xs.back());
            drawn.ys.push_back(yAxis.toPixel(samples.spikes[spike].plus ? INF : -INF));
        }
    }
    liftInfinities(drawn, yAxis);
    std::erase_if(drawn.spikes, [&](const Spike& s) { return !(s.x >= left && s.x <= right); });
    std::vector<double>& xs = drawn.xs;
    std::vector<double>& ys = drawn.ys;
    if (xs.size() < 2) {
        xs.clear();
        ys.clear();
    } else {
        const auto yOnLine = [&](std::size_t a, std::size_t b, double x) {
            return ys[a] + (ys[b] - ys[a]) * ((x - xs[a]) / (xs[b] - xs[a]));
        };
        if (xs[0] < left && xs[1] > xs[0]) {
            ys[0] = yOnLine(0, 1, left);
            xs[0] = left;
        }
        const std::size_t n = xs.size();
        if (xs[n - 1] > right && xs[n - 1] > xs[n - 2]) {
            ys[n - 1] = yOnLine(n - 2, n - 1, right);
            xs[n - 1] = right;
        }
    }
    if (xs.empty() && drawn.spikes.empty()) {
        return ChunkPoints{};
    }
    drawn.originX = !xs.empty() ? xs.front() : drawn.spikes.front().x;
    for (double& x : xs) {
        x -= drawn.originX;
    }
    for (Spike& s : drawn.spikes) {
        s.x -= drawn.originX;
    }
    return drawn;
}

} // namespace

ChunkPoints columnPoints(const Wave& wave, const ValueExtremes& extremes, std::size_t first, std::size_t last,
                         const ColumnGrid& grid, double from, double to, const AxisAdapter& xAxis,
                         const AxisAdapter& yAxis) {
    ChunkPoints points;
    const WaveTimes& t = wave.times;
    if (t.empty() || !(grid.width > 0.0)) {
        return points;
    }
    last = std::min(last, t.size() - 1);
    if (last <= first) {
        return points;
    }
    // The samples in the window and one either side of it.
    const auto firstWhere = [&](auto&& after) {
        std::size_t lo = first;
        std::size_t hi = last + 1;
        while (lo < hi) {
            const std::size_t middle = lo + (hi - lo) / 2;
            if (after(t[middle])) {
                hi = middle;
            } else {
                lo = middle + 1;
            }
        }
        return lo;
    };
    const std::size_t inWindow = firstWhere([from](double time) { return time >= from; });
    const std::size_t beyond = firstWhere([to](double time) { return time > to; });
    const std::size_t partFirst = inWindow > first ? inWindow - 1 : first;
    const std::size_t partLast = std::min(beyond, last);
    if (partLast <= partFirst) {
        return points;
    }
    // Kept from frame to frame on each thread: made anew, the list of a thousand columns grew and went on every
    // chunk of every frame, and the memory it left at the top of the heap was handed back to the system and asked
    // for again, a page fault a page.
    thread_local ColumnSamples samples;
    columnSamples(wave, extremes, partFirst, partLast, grid, samples);
    const double left = xAxis.toPixel(from);
    const double right = xAxis.toPixel(to);
    if (!extremes.holdsInfinity()) {
        return lineThrough(samples.kept, left, right, xAxis, yAxis);
    }
    return lineAndSpikes(samples, left, right, xAxis, yAxis);
}

void liftInfinities(ChunkPoints& points, const AxisAdapter& yAxis) {
    std::vector<double>& xs = points.xs;
    std::vector<double>& ys = points.ys;
    const std::size_t n = std::min(xs.size(), ys.size());
    const auto infinite = [](double y) { return std::isinf(y); };
    const auto firstInfinite = std::find_if(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(n), infinite);
    if (firstInfinite == ys.begin() + static_cast<std::ptrdiff_t>(n)) {
        return;
    }
    // The nearest finite point after each one (n: none), found from the end.
    std::vector<std::size_t> nextFinite(n, n);
    for (std::size_t p = n - 1; p > 0; --p) {
        nextFinite[p - 1] = std::isfinite(ys[p]) ? p : nextFinite[p];
    }
    const double plusInfinityY = yAxis.toPixel(INF);
    bool hasPrevious = false; // the nearest finite point before, kept by value: the line is packed in place
    double previousX = 0.0;
    double previousY = 0.0;
    std::size_t line = static_cast<std::size_t>(firstInfinite - ys.begin());
    for (std::size_t p = 0; p < line; ++p) {
        if (std::isfinite(ys[p])) {
            hasPrevious = true;
            previousX = xs[p];
            previousY = ys[p];
        }
    }
    for (std::size_t p = line; p < n; ++p) {
        const double x = xs[p];
        const double y = ys[p];
        if (!std::isinf(y)) {
            xs[line] = x;
            ys[line] = y;
            ++line;
            if (std::isfinite(y)) {
                hasPrevious = true;
                previousX = x;
                previousY = y;
            }
            continue;
        }
        const std::size_t next = nextFinite[p];
        double from = 0.0;
        if (hasPrevious && next < n) {
            from = xs[next] > previousX
                       ? previousY + (ys[next] - previousY) * ((x - previousX) / (xs[next] - previousX))
                       : previousY;
        } else if (hasPrevious) {
            from = previousY;
        } else if (next < n) {
            from = ys[next];
        } else {
            from = yAxis.toPixel(y == plusInfinityY ? yAxis.max : yAxis.min);
        }
        points.spikes.push_back(Spike{x, from, y > 0.0 ? 1.0 : -1.0});
    }
    xs.resize(line);
    ys.resize(line);
}

} // namespace wave_viewer
