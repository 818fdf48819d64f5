// The link between the control bar and its controller: each side names the other only while both are there and
// linked to each other, whatever the order of relinks and destructions.
#include "ui/ControlBar.h"
#include "ui/ControlBarControllerBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ShownBar : public ControlBar {
public:
    void setState(BarState state) override { shown.push_back(state.deviceName); }
    std::vector<std::string> shown;

protected:
    void* getShowable() override { return nullptr; }
};

class NamedController : public ControlBarControllerBase {
public:
    explicit NamedController(std::string name) { state.deviceName = std::move(name); }
    void clickPlayCallback() override {}
    void clickStopCallback() override {}
    const ControlBar::BarState& getBarState() const override { return state; }

    ControlBar::BarState state;
};

bool linked(const ShownBar& bar, const NamedController& controller) {
    return bar.getController() == &controller && controller.getControlBar() == &bar;
}

TEST(ControlBarLinkTest, GivingTheBarAControllerLinksBothAndShowsTheControllersStateAtOnce) {
    ShownBar bar;
    NamedController controller("bench");
    EXPECT_EQ(bar.getController(), nullptr);
    EXPECT_EQ(controller.getControlBar(), nullptr);

    bar.setController(&controller);
    EXPECT_TRUE(linked(bar, controller));
    EXPECT_EQ(bar.shown, std::vector<std::string>{"bench"});

    // Given again: still linked, and the state is shown again.
    controller.state.deviceName = "desk";
    bar.setController(&controller);
    EXPECT_TRUE(linked(bar, controller));
    EXPECT_EQ(bar.shown, (std::vector<std::string>{"bench", "desk"}));

    bar.setController(nullptr);
    EXPECT_EQ(bar.getController(), nullptr);
    EXPECT_EQ(controller.getControlBar(), nullptr);
    EXPECT_EQ(bar.shown.size(), 2u);
}

TEST(ControlBarLinkTest, RelinkingDropsThePartnersEachSideHadBefore) {
    ShownBar first;
    ShownBar second;
    NamedController a("a");
    NamedController b("b");

    first.setController(&a);
    // The bar takes another controller: the one it had forgets it.
    first.setController(&b);
    EXPECT_TRUE(linked(first, b));
    EXPECT_EQ(a.getControlBar(), nullptr);

    // Another bar takes that controller: the bar it had forgets it.
    second.setController(&b);
    EXPECT_TRUE(linked(second, b));
    EXPECT_EQ(first.getController(), nullptr);

    // Both at once: second drops b, a's old bar is none; first stays without one.
    second.setController(&a);
    EXPECT_TRUE(linked(second, a));
    EXPECT_EQ(b.getControlBar(), nullptr);
    EXPECT_EQ(first.getController(), nullptr);
    EXPECT_EQ(second.shown, (std::vector<std::string>{"b", "a"}));
}

TEST(ControlBarLinkTest, WhicheverGoesFirstTheOtherHoldsNothingOfIt) {
    {
        NamedController controller("c");
        auto bar = std::make_unique<ShownBar>();
        bar->setController(&controller);
        bar.reset();
        EXPECT_EQ(controller.getControlBar(), nullptr);
    }
    {
        ShownBar bar;
        auto controller = std::make_unique<NamedController>("c");
        bar.setController(controller.get());
        controller.reset();
        EXPECT_EQ(bar.getController(), nullptr);
        // Linking again after that touches nothing of the gone controller.
        NamedController next("next");
        bar.setController(&next);
        EXPECT_TRUE(linked(bar, next));
    }
    {
        // A bar that let its controller go, then went: the controller, still linked to nothing, is not touched.
        NamedController controller("c");
        ShownBar other;
        auto bar = std::make_unique<ShownBar>();
        bar->setController(&controller);
        other.setController(&controller);
        bar.reset();
        EXPECT_TRUE(linked(other, controller));
    }
}

} // namespace
