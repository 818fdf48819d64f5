/*
 * Checks the order in which a controller swaps the shown tab and the moment it lets a replaced one
 * go. A replaced tab is unloaded before the next is loaded, then parked until a deferred call
 * releases it, so a tab can be replaced from inside its own handler. The tests run that call by
 * hand with runDue() and read the outcome from the layout's list of showings and from a journal
 * the tabs share. The asset manager and the layout are declared before the controller, so they
 * outlive it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/tabs/TabController.h"
#include "support/ManualAssetManager.h"
#include "support/RecordingTabs.h"

namespace {

// Writes what happens to it into a shared journal, so that the order across tabs can be checked.
class JournalTab : public TabBase {
public:
    // In the initialisers the parameters hide the members of the same names, so both moves take
    // from the arguments.
    JournalTab(std::string name, std::shared_ptr<std::vector<std::string>> journal)
        : name(std::move(name)), journal(std::move(journal)) {}
    ~JournalTab() override { journal->push_back(name + " destroyed"); }
    void* getShowable() override { return this; }
    void unload() override { journal->push_back(name + " unload"); }
    void loaded() override { journal->push_back(name + " loaded"); }

    std::string name;
    // Shared, because a tab may write its last entry after the test's own pointer is gone: where
    // the journal is declared after the controller, it is destroyed first, and the tab still shown
    // is let go later.
    std::shared_ptr<std::vector<std::string>> journal;
};

} // namespace

TEST(TabControllerTest, SwapsTabsInOrderAndReleasesAnUncachedOldTabOnTheNextTurn) {
    ostrel_test::ManualAssetManager assets;
    ostrel_test::RecordingTabLayout layout;
    TabController controller(layout, assets);
    auto journal = std::make_shared<std::vector<std::string>>();

    controller.setTab(std::make_shared<JournalTab>("a", journal));
    EXPECT_EQ(*journal, std::vector<std::string>{"a loaded"});
    ASSERT_EQ(layout.shown.size(), 1u);
    // The first tab replaced nothing, so no release is queued.
    EXPECT_EQ(assets.pending(), 0u);

    // Nothing but the controller holds "a": it goes after "b" is loaded, once control is back in the event loop.
    auto b = std::make_shared<JournalTab>("b", journal);
    controller.setTab(b);
    EXPECT_EQ(*journal, (std::vector<std::string>{"a loaded", "a unload", "b loaded"}));
    EXPECT_EQ(assets.runDue(), 1u);
    EXPECT_EQ(*journal, (std::vector<std::string>{"a loaded", "a unload", "b loaded", "a destroyed"}));
    EXPECT_EQ(layout.current(), b.get());
    EXPECT_EQ(controller.getCurrentTab(), b);

    // The tab shown already is hidden and shown again, and is not parked.
    journal->clear();
    controller.setTab(b);
    EXPECT_EQ(*journal, (std::vector<std::string>{"b unload", "b loaded"}));
    // Three showings for two tabs: a, b, and b again.
    EXPECT_EQ(layout.shown.size(), 3u);
    EXPECT_EQ(assets.pending(), 0u);

    // A tab held elsewhere (the cache) survives being replaced.
    journal->clear();
    controller.setTab(std::make_shared<JournalTab>("c", journal));
    assets.runDue();
    // There is no "b destroyed", because the local pointer b still owns the tab after the
    // controller has given up its share.
    EXPECT_EQ(*journal, (std::vector<std::string>{"b unload", "c loaded"}));
}

TEST(TabControllerTest, ATabReplacedFromItsOwnHandlerOutlivesTheHandler) {
    ostrel_test::ManualAssetManager assets;
    ostrel_test::RecordingTabLayout layout;
    TabController controller(layout, assets);
    auto next = std::make_shared<ostrel_test::RecordingTab>();

    auto clicked = std::make_shared<ostrel_test::HandlerTab>([&] { controller.setTab(next); });
    // The record and the raw pointer are both taken before the move below empties clicked. The
    // controller is then the sole owner, so the raw pointer is good only until runDue().
    const auto record = clicked->record;
    ostrel_test::HandlerTab* handler = clicked.get();
    controller.setTab(std::move(clicked));

    handler->handle();
    EXPECT_TRUE(record->aliveWhenHandlerReturned);
    EXPECT_EQ(controller.getCurrentTab(), next);
    EXPECT_EQ(layout.current(), next.get());
    EXPECT_FALSE(record->destroyed);
    assets.runDue();
    EXPECT_TRUE(record->destroyed);
}

TEST(TabControllerTest, TabsParkedInOneTurnGoTogetherAndAReleaseOutlivingTheControllerIsDropped) {
    ostrel_test::ManualAssetManager assets;
    ostrel_test::RecordingTabLayout layout;
    auto journal = std::make_shared<std::vector<std::string>>();
    {
        TabController controller(layout, assets);
        controller.setTab(std::make_shared<JournalTab>("a", journal));
        controller.setTab(std::make_shared<JournalTab>("b", journal));
        controller.releaseLater(std::make_shared<JournalTab>("dropped", journal));
        controller.releaseLater(nullptr);
        controller.setTab(std::make_shared<JournalTab>("c", journal));
        // One deferred call serves every tab parked before it runs.
        ASSERT_EQ(assets.pending(), 1u);
        journal->clear();
        EXPECT_EQ(assets.runDue(), 1u);
        // Tabs go in the order they were parked: a when b came, "dropped" by hand, b when c came.
        // The null handed in between leaves no trace.
        EXPECT_EQ(*journal, (std::vector<std::string>{"a destroyed", "dropped destroyed", "b destroyed"}));

        // Parked again, but the controller goes first: it lets the tab go itself, shown tab last.
        controller.setTab(std::make_shared<JournalTab>("d", journal));
        // Cleared after the swap, so what is checked past the block comes from the controller's
        // destruction alone. That destroys d without unloading it first.
        journal->clear();
        ASSERT_EQ(assets.pending(), 1u);
    }
    EXPECT_EQ(*journal, (std::vector<std::string>{"c destroyed", "d destroyed"}));
    journal->clear();
    // The queued call is still in the asset manager, which outlives the controller; running it
    // must do nothing.
    assets.runDue();
    EXPECT_TRUE(journal->empty());
}

TEST(TabControllerTest, NoTabIsIgnored) {
    ostrel_test::ManualAssetManager assets;
    ostrel_test::RecordingTabLayout layout;
    TabController controller(layout, assets);
    auto tab = std::make_shared<ostrel_test::RecordingTab>();
    controller.setTab(tab);
    // Null does not empty the view: the shown tab stays loaded and current. Letting it go is what
    // releaseAll() is for.
    controller.setTab(nullptr);
    EXPECT_EQ(controller.getCurrentTab(), tab);
    EXPECT_EQ(tab->unloadCount, 0u);
    EXPECT_EQ(layout.shown.size(), 1u);
}

TEST(TabControllerTest, ReleaseAllHidesTheShownTabAndLetsEveryTabGoAtOnce) {
    ostrel_test::ManualAssetManager assets;
    ostrel_test::RecordingTabLayout layout;
    TabController controller(layout, assets);
    auto journal = std::make_shared<std::vector<std::string>>();

    controller.setTab(std::make_shared<JournalTab>("a", journal));
    controller.setTab(std::make_shared<JournalTab>("b", journal));
    journal->clear();
    // Makes sure a is still parked, so that releaseAll() has both a parked and a shown tab to deal
    // with.
    ASSERT_EQ(assets.pending(), 1u);

    controller.releaseAll();
    EXPECT_EQ(*journal, (std::vector<std::string>{"b unload", "a destroyed", "b destroyed"}));
    EXPECT_EQ(controller.getCurrentTab(), nullptr);

    // The release that was pending finds nothing left; a tab shown afterwards is shown as usual.
    journal->clear();
    assets.runDue();
    EXPECT_TRUE(journal->empty());
    controller.setTab(std::make_shared<JournalTab>("c", journal));
    // No unload comes before it, since no tab was current.
    EXPECT_EQ(*journal, std::vector<std::string>{"c loaded"});
}
