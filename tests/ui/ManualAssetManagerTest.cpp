#include "support/ManualAssetManager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ostrel_test::FakeFontAsset;
using ostrel_test::ManualAssetManager;

TEST(ManualAssetManagerTest, RunsDueFunctionsInTimeOrderAndTiesInPostingOrder) {
    ManualAssetManager manager;
    std::vector<std::string> ran;
    manager.executeAfter(30, [&] { ran.push_back("30a"); });
    manager.executeAfter(10, [&] { ran.push_back("10"); });
    manager.executeAfter(30, [&] { ran.push_back("30b"); });
    manager.executeAfter(0, [&] { ran.push_back("0"); });
    manager.executeAfter(-5, [&] { ran.push_back("negative"); });
    manager.executeAfter(31, [&] { ran.push_back("31"); });

    EXPECT_TRUE(ran.empty()) << "nothing runs before the clock moves";
    EXPECT_EQ(manager.pending(), 6u);
    EXPECT_EQ(manager.advance(30), 5u);
    EXPECT_EQ(ran, (std::vector<std::string>{"0", "negative", "10", "30a", "30b"}));
    EXPECT_EQ(manager.now(), 30);
    EXPECT_EQ(manager.pending(), 1u);
    EXPECT_EQ(manager.nextDue(), 31);

    EXPECT_EQ(manager.advance(1), 1u);
    EXPECT_EQ(ran.back(), "31");
    EXPECT_EQ(manager.pending(), 0u);
    EXPECT_EQ(manager.nextDue(), -1);
}

TEST(ManualAssetManagerTest, FunctionsPostedWhileRunningAreTimedFromTheirPoster) {
    ManualAssetManager manager;
    std::vector<std::string> ran;
    manager.executeAfter(20, [&] {
        ran.push_back("poster@" + std::to_string(manager.now()));
        // Zero delay: due at once, after what is already due at the same time.
        manager.executeAfter(0, [&] { ran.push_back("zero@" + std::to_string(manager.now())); });
        manager.executeAfter(15, [&] { ran.push_back("fifteen@" + std::to_string(manager.now())); });
        manager.executeAfter(50, [&] { ran.push_back("fifty@" + std::to_string(manager.now())); });
    });
    manager.executeAfter(20, [&] { ran.push_back("sibling@" + std::to_string(manager.now())); });
    manager.executeAfter(30, [&] { ran.push_back("thirty@" + std::to_string(manager.now())); });

    EXPECT_EQ(manager.advance(40), 5u);
    EXPECT_EQ(ran, (std::vector<std::string>{"poster@20", "sibling@20", "zero@20", "thirty@30", "fifteen@35"}));
    EXPECT_EQ(manager.pending(), 1u);
    EXPECT_EQ(manager.nextDue(), 70);
}

TEST(ManualAssetManagerTest, PeriodicTaskRearmsOncePerPeriod) {
    ManualAssetManager manager;
    int ticks = 0;
    std::function<void()> tick = [&] {
        ++ticks;
        manager.executeAfter(300, tick);
    };
    tick();
    manager.advance(299);
    EXPECT_EQ(ticks, 1);
    manager.advance(1);
    EXPECT_EQ(ticks, 2);
    manager.advance(900);
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(manager.pending(), 1u);
}

TEST(ManualAssetManagerTest, RunDueRunsOnlyWhatIsDueNow) {
    ManualAssetManager manager;
    int ran = 0;
    manager.executeAfter(0, [&] {
        ++ran;
        manager.executeAfter(0, [&] { ++ran; });
    });
    manager.executeAfter(1, [&] { ran += 100; });
    EXPECT_EQ(manager.runDue(), 2u);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(manager.now(), 0);
    manager.clearPending();
    EXPECT_EQ(manager.advance(10), 0u);
    EXPECT_EQ(ran, 2);
}

TEST(ManualAssetManagerTest, RejectsBadStepsAndRunawayReposting) {
    ManualAssetManager manager;
    EXPECT_THROW(manager.advance(-1), std::invalid_argument);

    std::function<void()> forever = [&] { manager.executeAfter(0, forever); };
    manager.executeAfter(0, forever);
    EXPECT_THROW(manager.runDue(), std::runtime_error);
}

TEST(ManualAssetManagerTest, LooksAssetsUpByNameThenFirstByName) {
    ManualAssetManager manager(9);
    EXPECT_EQ(manager.getColor("text"), nullptr);
    EXPECT_EQ(manager.getFont("normal"), nullptr);
    EXPECT_EQ(manager.getIcon("play"), nullptr);

    manager.loadColor("text", "#4C4C4C");
    manager.loadColor("background", "#FFFFFF");
    manager.loadFont("normal", "Sans", 10, 400, false);
    manager.loadIcon("play", "play.png", 2.0);

    EXPECT_EQ(manager.getColor("text")->getRawStr(), "#4C4C4C");
    EXPECT_EQ(manager.getColor("missing")->getRawStr(), "#FFFFFF") << "the first name in byte order stands in";
    EXPECT_EQ(static_cast<FakeFontAsset*>(manager.getFont("missing"))->size, 10);
    EXPECT_NE(manager.getIcon("play"), nullptr);

    manager.loadColor("text", "red");
    EXPECT_EQ(manager.getColor("text")->getRawStr(), "red");
    EXPECT_EQ(manager.getmPx(), 9);
}

} // namespace
