#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "waveviewer/VisibleRange.h"
#include "waveviewer/Wave.h"
#include "waveviewer/levels/SampleSearch.h"
#include "waveviewer/levels/ValueExtremes.h"

using wave_viewer::ValueExtremes;

// A lane fitted to the samples in sight takes their range from the tables, a few reads for any number of samples: the
// range must be the very one a scan of the samples finds, for views of any width and place (before the first sample,
// past the last, between two samples), over values that hold no number, infinities, or nothing finite at all.
TEST(VisibleRange, IsTheRangeAScanOfTheSamplesInSightFinds) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto waveOf = [](std::vector<double> times, std::vector<double> values) {
        wave_viewer::Wave wave;
        wave.times = wave_viewer::WaveTimes(LogColumn(std::move(times)), 0.0);
        wave.values = LogColumn(std::move(values));
        return wave;
    };
    std::vector<std::vector<double>> valueSets;
    std::vector<double> noisy(20000);
    std::vector<double> holey(20000);
    for (std::size_t i = 0; i < noisy.size(); ++i) {
        noisy[i] = unit(random) - 0.5;
        const double r = unit(random);
        holey[i] = r < 0.01   ? std::numeric_limits<double>::quiet_NaN()
                   : r < 0.02 ? std::numeric_limits<double>::infinity()
                   : r < 0.03 ? -std::numeric_limits<double>::infinity()
                              : r;
    }
    valueSets.push_back(noisy);
    valueSets.push_back(holey);
    valueSets.push_back(std::vector<double>(300, std::numeric_limits<double>::quiet_NaN()));
    valueSets.push_back({4.0});
    valueSets.push_back({});
    for (const std::vector<double>& values : valueSets) {
        std::vector<double> times(values.size());
        for (std::size_t i = 0; i < times.size(); ++i) {
            times[i] = static_cast<double>(i) * 0.5 + (i > times.size() / 2 ? 1000.0 : 0.0);
        }
        const wave_viewer::Wave wave = waveOf(times, values);
        const ValueExtremes tables(wave.values);
        const double end = times.empty() ? 1.0 : times.back();
        for (int view = 0; view < 500; ++view) {
            const double t0 = (unit(random) * 1.2 - 0.1) * end;
            const double t1 = view % 3 == 0 ? t0 + unit(random) * 2.0 : t0 + (unit(random) * 1.2 - 0.1) * end;
            double low = 0.0;
            double high = 1.0;
            ostrel_algo::findMinMax(wave.times, wave.values, t0, t1, low, high);
            const std::pair<double, double> expected{low, high};
            ASSERT_EQ(wave_viewer::visibleRange(wave, tables, t0, t1), expected)
                << values.size() << " values, view " << t0 << " to " << t1;
        }
    }
}
