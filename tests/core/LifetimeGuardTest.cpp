/*
 * Checks that work wrapped by a guard runs while that guard exists and does nothing once it is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/LifetimeGuard.h"

TEST(LifetimeGuardTest, WrappedWorkRunsOnlyWhileItsGuardLives) {
    int runs = 0;
    auto guard = std::make_unique<LifetimeGuard>();
    auto first = guard->wrap([&runs]() { ++runs; });
    auto later = guard->wrap([&runs]() { ++runs; });
    first();
    EXPECT_EQ(runs, 1);

    const std::weak_ptr<void> watched = guard->watch();
    guard.reset();
    EXPECT_TRUE(watched.expired());
    later();
    EXPECT_EQ(runs, 1);

    // A copied owner has a lifetime of its own.
    LifetimeGuard original;
    auto second = std::make_unique<LifetimeGuard>(original);
    auto fromFirst = original.wrap([&runs]() { ++runs; });
    // Destroying the copy must not disable work wrapped by the original, so the count goes from 1
    // to 2.
    second.reset();
    fromFirst();
    EXPECT_EQ(runs, 2);
}
