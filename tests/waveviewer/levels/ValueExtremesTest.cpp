#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "waveviewer/BuildControl.h"
#include "waveviewer/levels/ValueExtremes.h"

using wave_viewer::ValueExtremes;

namespace {

// The first lowest and first highest finite value of values[from .. to) by a plain scan (the first value where none
// is finite), their values, and the infinities the run holds.
ValueExtremes::Found scanExtremes(const std::vector<double>& values, std::size_t from, std::size_t to) {
    ValueExtremes::Found found{from, from};
    for (std::size_t i = from; i < to; ++i) {
        const double value = values[i];
        found.plusInfinity = found.plusInfinity || (std::isinf(value) && value > 0.0);
        found.minusInfinity = found.minusInfinity || (std::isinf(value) && value < 0.0);
        if (!std::isfinite(value)) {
            continue;
        }
        const double low = values[found.lowest];
        const double high = values[found.highest];
        if (value < low || !std::isfinite(low)) {
            found.lowest = i;
        }
        if (value > high || !std::isfinite(high)) {
            found.highest = i;
        }
    }
    if (from < to) {
        found.low = values[found.lowest];
        found.high = values[found.highest];
    }
    return found;
}

} // namespace

TEST(ValueExtremes, FindsTheFirstLowestAndHighestOfEveryRunAsAScanDoes) {
    std::mt19937 random(7);
    const std::size_t block = ValueExtremes::BLOCK;
    const std::size_t group = block * ValueExtremes::GROUP;
    const double inf = std::numeric_limits<double>::infinity();
    // Values that are not numbers only, or infinities too: seldom (a few blocks and groups hold one) or often.
    struct Mix {
        unsigned notANumber;
        unsigned plusInfinity;
        unsigned minusInfinity; // one value in so many of each kind
    };
    for (const Mix mix : {Mix{40, 0, 0}, Mix{40, 3000, 5000}, Mix{20, 30, 50}}) {
        for (const std::size_t n : {std::size_t{1}, block - 1, block, block + 1, group - 1, group, group + 1,
                                    group * ValueExtremes::GROUP + 5, std::size_t{300007}}) {
            // Few distinct values, so that runs hold ties, and now and then one that has no place on a scale.
            std::vector<double> values(n);
            for (double& value : values) {
                const unsigned kind = random();
                if (kind % mix.notANumber == 0) {
                    value = std::nan("");
                } else if (mix.plusInfinity != 0 && kind % mix.plusInfinity == 1) {
                    value = inf;
                } else if (mix.minusInfinity != 0 && kind % mix.minusInfinity == 2) {
                    value = -inf;
                } else {
                    value = static_cast<double>(random() % 9);
                }
            }
            const LogColumn column(values);
            const ValueExtremes extremes(column);
            EXPECT_EQ(extremes.valueCount(), n);
            std::vector<std::pair<std::size_t, std::size_t>> runs{{0, n}, {n - 1, n}};
            for (std::size_t edge = 0; edge <= n; edge += block) {
                for (const std::size_t from : {edge, edge + 1, edge >= 1 ? edge - 1 : 0}) {
                    for (const std::size_t length : {std::size_t{1}, block, group + 3, n}) {
                        runs.emplace_back(from, from + length);
                    }
                }
                if (edge > 4 * group) {
                    edge += 97 * block; // long arrays: a sample of the block edges is enough
                }
            }
            for (int r = 0; r < 300; ++r) {
                const std::size_t from = random() % n;
                runs.emplace_back(from, from + 1 + random() % (n - from));
            }
            for (auto [from, to] : runs) {
                if (from >= n) {
                    continue;
                }
                to = std::min(to, n);
                const ValueExtremes::Found found = extremes.find(column, from, to);
                const ValueExtremes::Found scanned = scanExtremes(values, from, to);
                ASSERT_EQ(found, scanned)
                    << n << " values, one in " << mix.plusInfinity << " +inf, run " << from << " to " << to
                    << ": found " << found.lowest << ", " << found.highest << ", " << found.plusInfinity
                    << found.minusInfinity << " (" << found.low << ", " << found.high << "); scanned " << scanned.lowest
                    << ", " << scanned.highest << ", " << scanned.plusInfinity << scanned.minusInfinity;
                // Any of equal values: the same values and infinities, each at an index of the run that holds it.
                const ValueExtremes::Found any = extremes.find(column, from, to, ValueExtremes::Ties::Any);
                const auto holds = [&](std::size_t at, double value) {
                    return std::isnan(value) ? at == from : at >= from && at < to && values[at] == value;
                };
                ASSERT_TRUE(any.plusInfinity == scanned.plusInfinity && any.minusInfinity == scanned.minusInfinity &&
                            (any.low == scanned.low || (std::isnan(any.low) && std::isnan(scanned.low))) &&
                            (any.high == scanned.high || (std::isnan(any.high) && std::isnan(scanned.high))) &&
                            holds(any.lowest, any.low) && holds(any.highest, any.high))
                    << n << " values, run " << from << " to " << to << ": any of equal values gives " << any.lowest
                    << " (" << any.low << "), " << any.highest << " (" << any.high << ")";
            }
        }
    }
}

TEST(ValueExtremes, FiniteNumbersComeBeforeWhatIsNotOneAndAnEmptyRunGivesItsStart) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values(200, nan);
    values[150] = 4.0;
    values[170] = -inf;
    values[171] = inf;
    values[180] = 5.0;
    const LogColumn column(values);
    const ValueExtremes extremes(column);
    EXPECT_EQ(extremes.find(column, 0, 200), (ValueExtremes::Found{150, 180, true, true, 4.0, 5.0}));
    EXPECT_EQ(extremes.find(column, 0, 160), (ValueExtremes::Found{150, 150, false, false, 4.0, 4.0}));
    EXPECT_EQ(extremes.find(column, 3, 100), (ValueExtremes::Found{3, 3, false, false, nan, nan}))
        << "only NaN: the first";
    EXPECT_EQ(extremes.find(column, 160, 175), (ValueExtremes::Found{160, 160, true, true, nan, nan}))
        << "infinities and NaN: the first";
    EXPECT_EQ(extremes.find(column, 171, 172), (ValueExtremes::Found{171, 171, true, false, inf, inf}));
    EXPECT_EQ(extremes.find(column, 40, 40), (ValueExtremes::Found{40, 40}));
    EXPECT_EQ(extremes.find(column, 172, 900), (ValueExtremes::Found{180, 180, false, false, 5.0, 5.0}))
        << "a run past the end is cut";
}

// A run's parts at its ends are found from where each block's values set a new lowest or highest: values rising,
// falling, a valley, a peak and flat make every value of a block one of those or none but the first, the cases where
// a part's end or start is off by one shows.
TEST(ValueExtremes, TheEndsOfRunsOfShapedValuesAreThoseAScanFinds) {
    const std::size_t n = ValueExtremes::BLOCK * 5 + 17;
    const auto shaped = [n](auto&& valueAt) {
        std::vector<double> values(n);
        for (std::size_t i = 0; i < n; ++i) {
            values[i] = valueAt(static_cast<double>(i), static_cast<double>(i % ValueExtremes::BLOCK));
        }
        return values;
    };
    const std::vector<std::vector<double>> shapes{
        shaped([](double i, double) { return i; }),
        shaped([](double i, double) { return -i; }),
        shaped([](double, double k) { return std::abs(k - 31.5); }),
        shaped([](double, double k) { return -std::abs(k - 20.0); }),
        shaped([](double, double) { return 2.0; }),
        shaped([](double i, double k) { return k == 0.0 ? std::nan("") : std::sin(i); }),
    };
    for (std::size_t s = 0; s < shapes.size(); ++s) {
        const LogColumn column(shapes[s]);
        const ValueExtremes extremes(column);
        for (std::size_t from = 0; from < n; ++from) {
            for (std::size_t to = from + 1; to <= std::min(n, from + 3 * ValueExtremes::BLOCK); ++to) {
                ASSERT_EQ(extremes.find(column, from, to), scanExtremes(shapes[s], from, to))
                    << "shape " << s << ", run " << from << " to " << to;
            }
        }
    }
}

// Tables built a block at a time find without the records until they are made, reading the runs' ends instead: the
// records change no find, whichever of equal values it gives.
TEST(ValueExtremes, FindsTheSameBeforeAndAfterItsRecordsAreMade) {
    std::mt19937 random(3);
    const std::size_t n = ValueExtremes::BLOCK * ValueExtremes::GROUP * 3 + 11;
    std::vector<double> values(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Ties, values that are not numbers now and then, and a slope: runs' ends hold the extremes often.
        values[i] =
            random() % 50 == 0 ? std::nan("") : static_cast<double>(random() % 7) + 0.01 * static_cast<double>(i);
    }
    const LogColumn column(values);
    ValueExtremes extremes = ValueExtremes::forValues(n);
    for (std::size_t first = 0; first < n; first += ValueExtremes::BLOCK) {
        extremes.addBlock(column, first);
    }
    extremes.finish();
    ASSERT_FALSE(extremes.hasRecords());
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (int r = 0; r < 3000; ++r) {
        const std::size_t from = random() % n;
        runs.emplace_back(from, std::min(n, from + 1 + random() % (r % 2 == 0 ? 300 : n)));
    }
    std::vector<ValueExtremes::Found> before;
    for (const auto& [from, to] : runs) {
        before.push_back(extremes.find(column, from, to));
        before.push_back(extremes.find(column, from, to, ValueExtremes::Ties::Any));
    }
    const ValueExtremes copy = extremes; // a copy shares the records made for the tables it was copied from
    extremes.recordsFill(column).run();
    ASSERT_TRUE(extremes.hasRecords());
    ASSERT_TRUE(copy.hasRecords());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const auto [from, to] = runs[r];
        ASSERT_EQ(extremes.find(column, from, to), before[2 * r]) << from << " to " << to;
        ASSERT_EQ(copy.find(column, from, to, ValueExtremes::Ties::Any), before[2 * r + 1]) << from << " to " << to;
    }
}

TEST(ValueExtremes, CountsItsBuildAndStopsWhenAsked) {
    std::vector<double> numbers(1000000);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        numbers[i] = std::sin(0.001 * static_cast<double>(i));
    }
    const LogColumn values(numbers);
    wave_viewer::BuildControl control;
    const ValueExtremes extremes(values, &control);
    EXPECT_EQ(control.done(), numbers.size());
    // About half a byte per value with the records.
    EXPECT_TRUE(extremes.hasRecords());
    EXPECT_LT(extremes.bytes(), numbers.size() * 6 / 10);

    wave_viewer::BuildControl stopped;
    stopped.stop();
    EXPECT_THROW(ValueExtremes(values, &stopped), wave_viewer::BuildControl::Stopped);
}
