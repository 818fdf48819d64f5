/*
 * Pins down two searches over sample times: findClosestX, which gives the index of the sample
 * nearest a time, and findMinMax, which gives the value range between two times. Small tables fix
 * the ties, ends and fallback results, and a linear scan serves as the reference on a long vector.
 * Damaged input is read through a bounds-checked wrapper, where the searches must stay in range
 * but need not find a meaningful answer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "waveviewer/levels/SampleSearch.h"

using ostrel_algo::findClosestX;
using ostrel_algo::findMinMax;

TEST(FindClosestX, PicksTheNearestSampleAndBreaksTiesTowardsTheNeighbour) {
    const std::vector<double> three = {0.0, 1.0, 2.0};
    const std::vector<double> uneven = {0.0, 0.1, 0.5, 3.0, 3.1, 10.0};
    struct Case {
        const std::vector<double>* x;
        double v;
        std::size_t index;
    };
    const Case cases[] = {
        {&three, -5.0, 0},  {&three, 7.0, 2},  {&three, 1.2, 1},  {&three, 1.0, 1},
        {&three, 0.5, 0}, // tie: the probe (1) is not strictly nearer, so its neighbour wins
        {&three, 1.5, 2},   {&three, 0.0, 0},  {&three, 2.0, 2},  {&uneven, 0.2, 1},
        {&uneven, 0.31, 2}, {&uneven, 1.7, 2}, {&uneven, 1.8, 3}, {&uneven, 3.06, 4},
        {&uneven, 9.0, 5},  {&uneven, 6.0, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findClosestX(*c.x, c.v), c.index) << "v = " << c.v;
    }
    // Empty input has no index to give, so the result is the largest size_t, which a caller must
    // test for before indexing.
    EXPECT_EQ(findClosestX(std::vector<double>{}, 1.0), std::numeric_limits<std::size_t>::max());
    for (const double v : {-1.0, 4.0, 100.0}) {
        EXPECT_EQ(findClosestX(std::vector<double>{4.0}, v), 0u);
    }
}

TEST(FindClosestX, AgreesWithAScanOnEveryPointOfALongVector) {
    std::vector<double> x;
    for (int i = 0; i < 1000; ++i) {
        // The steps are uneven, 0.38 mostly and 0.31 where i % 7 falls back to 0, yet the times
        // still rise. They end near 369.7, so the queries from -3 to 400 run past both ends.
        x.push_back(i * 0.37 + (i % 7) * 0.01);
    }
    for (double v = -3.0; v < 400.0; v += 0.0913) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < x.size(); ++i) {
            if (std::abs(x[i] - v) < std::abs(x[best] - v)) {
                best = i;
            }
        }
        const std::size_t found = findClosestX(x, v);
        // Compares distances rather than indices, because the scan keeps the lower index on a tie
        // while findClosestX may pick the other one.
        EXPECT_DOUBLE_EQ(std::abs(x[found] - v), std::abs(x[best] - v)) << "v = " << v;
    }
}

// Times read through at(): a look past either end fails in every build, not only under the address checker.
struct CheckedTimes {
    // Only a reference is held, so the vector must outlive the wrapper.
    const std::vector<double>& x;
    std::size_t size() const { return x.size(); }
    double operator[](std::size_t i) const { return x.at(i); }
};

TEST(FindClosestX, EndsInRangeOnUnsortedInputAndNaN) {
    const double nan = std::nan("");
    // Times as a damaged log may hold them: out of order, or not numbers at all.
    const std::vector<std::vector<double>> inputs = {
        {0.0, 9.0, 1.0, 8.0, 2.0, 7.0, 3.0, 10.0},
        {0.0, 1.0, 2.0},
        {0.0, nan, nan},
        {0.0, 1.0, nan},
        {nan, 1.0, 2.0},
        {nan, nan, nan, nan},
        {5.0, nan, 0.0, nan, 10.0},
    };
    for (const std::vector<double>& times : inputs) {
        const CheckedTimes checked{times};
        for (double v = -1.0; v < 11.0; v += 0.25) {
            // No sample is the right answer on such input, so only the range of the index is
            // checked.
            EXPECT_LT(findClosestX(checked, v), times.size()) << "v = " << v;
        }
        EXPECT_LT(findClosestX(checked, nan), times.size());
        double min = 0.0;
        double max = 0.0;
        // The resulting range is not checked; the call has to return without reading outside the
        // vector.
        findMinMax(checked, checked, -1.0, 4.0, min, max);
    }
}

TEST(FindMinMax, RangeOverTheSamplesBetweenTwoTimes) {
    const std::vector<double> t = {0.0, 1.0, 2.0, 3.0, 4.0};
    const std::vector<double> y = {5.0, -1.0, 7.0, 2.0, 3.0};
    struct Case {
        double t0, t1, min, max;
    };
    // Where no sample counts, the expected range is 0 to 1, the same as for empty input. The range
    // from 1.6 to 3.2 leaves out the -1 at time 1, so its minimum is 2.
    const Case cases[] = {
        {0.0, 4.0, -1.0, 7.0}, {-10.0, 10.0, -1.0, 7.0},
        {1.6, 3.2, 2.0, 7.0},  {2.0, 2.0, 2.0, 7.0}, // one sample in the middle: it and the next one count
        {4.0, 4.0, 3.0, 3.0},                        // the last sample has no next one
        {3.0, 1.0, 0.0, 1.0},                        // t1 before t0: nothing counts
    };
    for (const Case& c : cases) {
        // Starts from a value no case expects, so a result left unwritten shows up.
        double min = 99.0;
        double max = 99.0;
        findMinMax(t, y, c.t0, c.t1, min, max);
        EXPECT_EQ(min, c.min) << c.t0 << ".." << c.t1;
        EXPECT_EQ(max, c.max) << c.t0 << ".." << c.t1;
    }
    double min = 99.0;
    double max = 99.0;
    findMinMax(std::vector<double>{}, std::vector<double>{}, 0.0, 1.0, min, max);
    EXPECT_EQ(min, 0.0);
    EXPECT_EQ(max, 1.0);
    const double nan = std::nan("");
    findMinMax(t, std::vector<double>{nan, nan, nan, nan, nan}, 0.0, 4.0, min, max);
    EXPECT_EQ(min, 0.0);
    EXPECT_EQ(max, 1.0);
    // Infinities have no place on a scale: the range of the finite values, or none.
    const double inf = std::numeric_limits<double>::infinity();
    // Equal finite values give a range of zero width, 2 to 2, and not the fallback of 0 to 1.
    findMinMax(t, std::vector<double>{2.0, inf, 2.0, -inf, nan}, 0.0, 4.0, min, max);
    EXPECT_EQ(min, 2.0);
    EXPECT_EQ(max, 2.0);
    findMinMax(t, std::vector<double>{inf, -inf, nan, inf, inf}, 0.0, 4.0, min, max);
    EXPECT_EQ(min, 0.0);
    EXPECT_EQ(max, 1.0);
}

TEST(FindMinMax, RefusesVectorsOfDifferentLengths) {
    double min = 0.0;
    double max = 0.0;
    // Caught by hand because the text of the message is checked as well as its type.
    try {
        findMinMax(std::vector<double>{0, 1, 2}, std::vector<double>{0, 1, 2, 3}, 0.0, 1.0, min, max);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "vec_t and vec_y must have the same size");
    }
}
