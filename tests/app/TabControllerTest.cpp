#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/TabController.h"
#include "support/RecordingTabs.h"

namespace {

// Writes what happens to it into a shared journal, so that the order across tabs can be checked.
class JournalTab : public TabBase {
public:
    JournalTab(std::string name, std::shared_ptr<std::vector<std::string>> journal)
        : name(std::move(name)), journal(std::move(journal)) {}
    ~JournalTab() override { journal->push_back(name + " destroyed"); }
    void* getShowable() override { return this; }
    void unload() override { journal->push_back(name + " unload"); }
    void loaded() override { journal->push_back(name + " loaded"); }

    std::string name;
    std::shared_ptr<std::vector<std::string>> journal;
};

} // namespace

TEST(TabControllerTest, SwapsTabsInOrderAndReleasesAnUncachedOldTabAfterTheNewOneIsLoaded) {
    ostrel_test::RecordingTabLayout layout;
    TabController controller(layout);
    auto journal = std::make_shared<std::vector<std::string>>();

    controller.setTab(std::make_shared<JournalTab>("a", journal));
    EXPECT_EQ(*journal, std::vector<std::string>{"a loaded"});
    ASSERT_EQ(layout.shown.size(), 1u);

    // Nothing but the controller holds "a": it goes once "b" is loaded, not before.
    auto b = std::make_shared<JournalTab>("b", journal);
    controller.setTab(b);
    EXPECT_EQ(*journal, (std::vector<std::string>{"a loaded", "a unload", "b loaded", "a destroyed"}));
    EXPECT_EQ(layout.current(), b.get());
    EXPECT_EQ(controller.getCurrentTab(), b);

    // The tab shown already is hidden and shown again.
    journal->clear();
    controller.setTab(b);
    EXPECT_EQ(*journal, (std::vector<std::string>{"b unload", "b loaded"}));
    EXPECT_EQ(layout.shown.size(), 3u);

    // A tab held elsewhere (the cache) survives being replaced.
    journal->clear();
    controller.setTab(std::make_shared<JournalTab>("c", journal));
    EXPECT_EQ(*journal, (std::vector<std::string>{"b unload", "c loaded"}));
}

TEST(TabControllerTest, NoTabIsIgnored) {
    ostrel_test::RecordingTabLayout layout;
    TabController controller(layout);
    auto tab = std::make_shared<ostrel_test::RecordingTab>();
    controller.setTab(tab);
    controller.setTab(nullptr);
    EXPECT_EQ(controller.getCurrentTab(), tab);
    EXPECT_EQ(tab->unloadCount, 0u);
    EXPECT_EQ(layout.shown.size(), 1u);
}
