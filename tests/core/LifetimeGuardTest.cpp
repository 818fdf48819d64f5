#include <gtest/gtest.h>

#include <memory>

#include "core/LifetimeGuard.h"
#include "support/ManualAssetManager.h"

TEST(LifetimeGuardTest, WrappedWorkRunsOnlyWhileItsGuardLives) {
    ostrel_test::ManualAssetManager assets;
    int runs = 0;
    auto guard = std::make_unique<LifetimeGuard>();
    assets.executeAfter(1, guard->wrap([&runs]() { ++runs; }));
    assets.executeAfter(2, guard->wrap([&runs]() { ++runs; }));
    assets.advance(1);
    EXPECT_EQ(runs, 1);

    const std::weak_ptr<void> watched = guard->watch();
    guard.reset();
    EXPECT_TRUE(watched.expired());
    assets.advance(5);
    EXPECT_EQ(runs, 1);

    // A copied owner has a lifetime of its own.
    LifetimeGuard first;
    auto second = std::make_unique<LifetimeGuard>(first);
    auto fromFirst = first.wrap([&runs]() { ++runs; });
    second.reset();
    fromFirst();
    EXPECT_EQ(runs, 2);
}
