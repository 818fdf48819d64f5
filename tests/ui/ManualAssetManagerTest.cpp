/*
 * Checks the hand-driven clock and the asset lookup that other tests can build on. Deferred calls
 * are queued with a delay and an owner, and they run only inside advance or runDue, in order of
 * due time, with the clock standing at each call's own due time. The tests post calls that append
 * to a list or raise a counter, move the clock, and compare what ran with the returned count,
 * pending and nextDue. The last test leaves the clock alone and covers colours, fonts and icons.
 */
#include "support/ManualAssetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ostrel_test::FakeFontAsset;
using ostrel_test::ManualAssetManager;

// Delays 0 and -5 both fall due at time 0, so posting order decides between them. If -5 were kept
// as a due time, "negative" would run ahead of "0".
TEST(ManualAssetManagerTest, RunsDueFunctionsInTimeOrderAndTiesInPostingOrder) {
    ManualAssetManager manager;
    LifetimeGuard owner;
    std::vector<std::string> ran;
    manager.executeAfter(30, owner, [&] { ran.push_back("30a"); });
    manager.executeAfter(10, owner, [&] { ran.push_back("10"); });
    manager.executeAfter(30, owner, [&] { ran.push_back("30b"); });
    manager.executeAfter(0, owner, [&] { ran.push_back("0"); });
    manager.executeAfter(-5, owner, [&] { ran.push_back("negative"); });
    manager.executeAfter(31, owner, [&] { ran.push_back("31"); });

    EXPECT_TRUE(ran.empty()) << "nothing runs before the clock moves";
    EXPECT_EQ(manager.pending(), 6u);
    // The end of the step is included: both calls due at 30 run, while the one at 31 stays queued.
    EXPECT_EQ(manager.advance(30), 5u);
    EXPECT_EQ(ran, (std::vector<std::string>{"0", "negative", "10", "30a", "30b"}));
    EXPECT_EQ(manager.now(), 30);
    EXPECT_EQ(manager.pending(), 1u);
    EXPECT_EQ(manager.nextDue(), 31);

    EXPECT_EQ(manager.advance(1), 1u);
    EXPECT_EQ(ran.back(), "31");
    EXPECT_EQ(manager.pending(), 0u);
    // With nothing queued, nextDue answers -1, which cannot be mistaken for a due time.
    EXPECT_EQ(manager.nextDue(), -1);
}

// The clock reads 20 while the poster runs, although advance was asked for 40. Delay 15 therefore
// falls due at 35, inside the same step, and delay 50 at 70, beyond it. Timed from the end of the
// step they would be due at 55 and 90.
TEST(ManualAssetManagerTest, FunctionsPostedWhileRunningAreTimedFromTheirPoster) {
    ManualAssetManager manager;
    LifetimeGuard owner;
    std::vector<std::string> ran;
    manager.executeAfter(20, owner, [&] {
        ran.push_back("poster@" + std::to_string(manager.now()));
        // Zero delay: due at once, after what is already due at the same time.
        manager.executeAfter(0, owner, [&] { ran.push_back("zero@" + std::to_string(manager.now())); });
        manager.executeAfter(15, owner, [&] { ran.push_back("fifteen@" + std::to_string(manager.now())); });
        manager.executeAfter(50, owner, [&] { ran.push_back("fifty@" + std::to_string(manager.now())); });
    });
    manager.executeAfter(20, owner, [&] { ran.push_back("sibling@" + std::to_string(manager.now())); });
    manager.executeAfter(30, owner, [&] { ran.push_back("thirty@" + std::to_string(manager.now())); });

    EXPECT_EQ(manager.advance(40), 5u);
    EXPECT_EQ(ran, (std::vector<std::string>{"poster@20", "sibling@20", "zero@20", "thirty@30", "fifteen@35"}));
    EXPECT_EQ(manager.pending(), 1u);
    EXPECT_EQ(manager.nextDue(), 70);
}

// The first tick is called directly at time 0 and each tick posts the next. Advancing to 299 adds
// none, 300 adds the second, and the step of 900 to 1200 adds those at 600, 900 and 1200, making
// five. The one for 1500 stays pending.
TEST(ManualAssetManagerTest, PeriodicTaskRearmsOncePerPeriod) {
    ManualAssetManager manager;
    LifetimeGuard owner;
    int ticks = 0;
    // The lambda captures the variable tick by reference to post itself again, so tick has to
    // outlive every run.
    std::function<void()> tick = [&] {
        ++ticks;
        manager.executeAfter(300, owner, tick);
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
    LifetimeGuard owner;
    int ran = 0;
    manager.executeAfter(0, owner, [&] {
        ++ran;
        manager.executeAfter(0, owner, [&] { ++ran; });
    });
    // Adding 100 makes an early run stand out: the count would be 102 instead of 2.
    manager.executeAfter(1, owner, [&] { ran += 100; });
    EXPECT_EQ(manager.runDue(), 2u);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(manager.now(), 0);
    // Without this the call due at 1 would run in the following advance.
    manager.clearPending();
    EXPECT_EQ(manager.advance(10), 0u);
    EXPECT_EQ(ran, 2);
}

// A deferred call runs only while its owner lives: a guard destroyed before the call falls due, an expired token and
// an empty token all drop the call; owners still alive keep theirs.
TEST(ManualAssetManagerTest, DeferredCallsOfADeadOwnerNeverRun) {
    ManualAssetManager manager;
    std::vector<std::string> ran;
    auto guard = std::make_unique<LifetimeGuard>();
    auto token = std::make_shared<int>(0);
    LifetimeGuard survivor;
    manager.executeAfter(10, *guard, [&] { ran.push_back("guarded"); });
    manager.executeAfter(10, std::weak_ptr<void>(token), [&] { ran.push_back("token"); });
    manager.executeAfter(10, std::weak_ptr<void>(), [&] { ran.push_back("no owner"); });
    manager.executeAfter(10, survivor, [&] { ran.push_back("survivor"); });
    // The guard dies at time 5 from inside a running call, before its own call falls due at 10.
    manager.executeAfter(5, survivor, [&] { guard.reset(); });

    manager.advance(6);
    // A dead owner's call is not taken out of the queue at once: at time 6 the guard is gone, yet
    // all four calls due at 10 are still counted.
    EXPECT_EQ(manager.pending(), 4u);
    token.reset();
    // Dropped calls count as handled, so the result is 4 although only the survivor's function
    // ran.
    EXPECT_EQ(manager.advance(10), 4u);
    EXPECT_EQ(ran, (std::vector<std::string>{"survivor"}));
}

TEST(ManualAssetManagerTest, RejectsBadStepsAndRunawayReposting) {
    ManualAssetManager manager;
    LifetimeGuard owner;
    EXPECT_THROW(manager.advance(-1), std::invalid_argument);

    // Each run posts another call due at the same moment, so the queue never empties. runDue has
    // to give up with an exception instead of looping for ever.
    std::function<void()> forever = [&] { manager.executeAfter(0, owner, forever); };
    manager.executeAfter(0, owner, forever);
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
    // "background" sorts before "text", so it answers for the unknown name even though "text" was
    // loaded first.
    EXPECT_EQ(manager.getColor("missing")->getRawStr(), "#FFFFFF") << "the first name in byte order stands in";
    EXPECT_EQ(static_cast<FakeFontAsset*>(manager.getFont("missing"))->size, 10);
    EXPECT_NE(manager.getIcon("play"), nullptr);

    // Loading a name again replaces its value.
    manager.loadColor("text", "red");
    EXPECT_EQ(manager.getColor("text")->getRawStr(), "red");
    EXPECT_EQ(manager.getmPx(), 9);
}

} // namespace
