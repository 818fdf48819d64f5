// The contracts' own behaviour: the few operations that have bodies, and the records' starting values. Including
// every contract here also checks that each header compiles on its own terms.
#include "ui/ConfigurationWindows.h"
#include "ui/ControlBar.h"
#include "ui/FileDialog.h"
#include "ui/TreeNodeGraphics.h"
#include "ui/UIGraphicsBuilderBase.h"
#include "ui/tabs/TabBase.h"
#include "ui/widgets/ButtonWidget.h"
#include "ui/widgets/ButtonWidgetBase.h"
#include "ui/widgets/IconButtonWidget.h"
#include "ui/widgets/InfoWidgetBase.h"
#include "ui/widgets/TextButtonWidget.h"
#include "ui/widgets/TitleWidget.h"
#include "ui/widgets/TitleWidgetBase.h"
#include "ui/widgets/Widget.h"
#include "ui/widgets/WidgetAttributes.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace {

class PlainWidget : public Widget {
public:
    void* getShowable() override { return nullptr; }
};

class PlainButton : public ButtonWidget {
public:
    void* getShowable() override { return nullptr; }
};

TEST(WidgetContractTest, PlainWidgetEnableAndDisableOnlyFlipTheFlag) {
    PlainWidget widget;
    EXPECT_TRUE(widget.enabled);
    widget.disable();
    EXPECT_FALSE(widget.enabled);
    widget.disable();
    EXPECT_FALSE(widget.enabled);
    widget.enable();
    EXPECT_TRUE(widget.enabled);
}

TEST(WidgetContractTest, ButtonSettersStoreEachCallbackInItsOwnField) {
    PlainButton button;
    std::string ran;
    button.SetLeftPressCallback([&] { ran += "LP "; });
    button.SetLeftReleaseCallback([&] { ran += "LR "; });
    button.SetRightPressCallback([&] { ran += "RP "; });
    button.SetRightReleaseCallback([&] { ran += "RR "; });
    button.SetMouseMoveCallback([&] { ran += "MM "; });

    button.mouseMoveCallback();
    button.rightReleaseCallback();
    button.rightPressCallback();
    button.leftReleaseCallback();
    button.leftPressCallback();
    EXPECT_EQ(ran, "MM RR RP LR LP ");

    // A new function replaces the old one.
    button.SetLeftPressCallback([&] { ran = "replaced"; });
    button.leftPressCallback();
    EXPECT_EQ(ran, "replaced");
}

TEST(TreeNodeGraphicsTest, UsedAsIsAcceptsEveryCallAndHasNoWidget) {
    TreeNodeGraphics graphics;
    int presses = 0;
    graphics.SetLeftPressCallback([&] { presses += 1; });
    graphics.SetRightPressCallback([&] { presses += 10; });
    graphics.setName("renamed");
    graphics.setStatusIconSet(StatusIconSet{"green_dot_selected", "green_dot", "green_dot"});
    graphics.fold();
    graphics.unfold();
    graphics.select();
    graphics.unselect();

    EXPECT_EQ(graphics.getShowable(), nullptr);
    // The press callbacks are the one thing the base keeps.
    graphics.leftPressCallback();
    graphics.rightPressCallback();
    EXPECT_EQ(presses, 11);
}

TEST(RecordsTest, StartingValues) {
    const WidgetAttributes attributes;
    EXPECT_EQ(attributes.foregroundColor, "foreground");
    EXPECT_EQ(attributes.fieldColor, "background");
    EXPECT_EQ(attributes.backgroundColor, "background");
    EXPECT_EQ(attributes.errorColor, "error");
    EXPECT_EQ(attributes.font, "normal");
    EXPECT_EQ(attributes.errorFont, "error");
    EXPECT_EQ(attributes.width, -1.0f);
    EXPECT_EQ(attributes.height, -1.0f);
    EXPECT_EQ(attributes.paddingTop + attributes.paddingLeft + attributes.paddingBottom + attributes.paddingRight,
              0.0f);
    EXPECT_EQ(attributes.alignment, 4);

    const ControlBar::BarState state;
    EXPECT_EQ(state.state, 5);
    EXPECT_EQ(state.elapsedSeconds, 0.0);
    EXPECT_EQ(state.progress, 0.0);
    EXPECT_TRUE(state.deviceName.empty() && state.projectName.empty());

    EXPECT_TRUE(FileDialog().cancelled());
    EXPECT_FALSE(FileDialog("/tmp/a.v").cancelled());
    EXPECT_TRUE(ProjectCreateWindowResult().cancelled());
    // An empty name typed into a confirmed window is no cancel: the caller refuses it.
    EXPECT_FALSE((ProjectCreateWindowResult{"", "/home/u/projects"}).cancelled());
    EXPECT_FALSE((ProjectCreateWindowResult{"new", ""}).cancelled());
}

TEST(RecordsTest, WidgetAttributesCopyMemberByMember) {
    auto original = std::make_unique<WidgetAttributes>();
    original->fieldColor = "transparent";
    original->paddingRight = 0.5f;
    original->alignment = 0;
    WidgetAttributes copy = *original;
    original.reset();
    EXPECT_EQ(copy.fieldColor, "transparent");
    EXPECT_EQ(copy.paddingRight, 0.5f);
    EXPECT_EQ(copy.alignment, 0);
}

// A holder of a ControlBar* cannot reach the bar's widget.
template <typename T>
concept HasShowable = requires(T* bar) {
    bar->getShowable();
};
static_assert(!HasShowable<ControlBar>);
static_assert(HasShowable<TabBase>);
static_assert(!std::is_convertible_v<ControlBar*, UIShowable*>);
static_assert(std::is_abstract_v<TextButtonWidget>);
// The plain button base adds nothing: still without a widget of its own.
static_assert(std::is_base_of_v<ButtonWidget, ButtonWidgetBase> && std::is_abstract_v<ButtonWidgetBase>);
static_assert(!std::is_abstract_v<TreeNodeGraphics>);
// Two empty bases: safe to delete through, nothing else.
static_assert(std::has_virtual_destructor_v<TitleWidgetBase> && !std::is_abstract_v<TitleWidgetBase>);
static_assert(std::has_virtual_destructor_v<InfoWidgetBase> && !std::is_abstract_v<InfoWidgetBase>);

} // namespace
