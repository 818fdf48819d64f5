/*
 * Checks how the circuit graphics name, file, copy and remove widgets, snap the cursor, relay
 * input and open item windows. The fixture joins one graphics object to fakes for the board, the
 * asset manager and the accessory builder; tests act on the graphics or the board, then read what
 * the fakes recorded. Input is delivered late: it waits in the asset manager until runDue, so
 * checks of delivered input follow that call. Two tests destroy the graphics midway to see what
 * becomes of work or windows still open.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorFakes.h"
#include "editor/DesignEditorBase.h"
#include "editor/DesignGraphics.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/resources/Design.h"
#include "support/LogCapture.h"

using editor_test::FakeBoard;
using editor_test::FakeCircuitGraphics;
using editor_test::FakePainter;
using editor_test::RecordingController;

namespace {

class DesignGraphicsTest : public testing::Test {
protected:
    DesignItem item(unsigned kind, const std::string& name, double x = 0, double y = 0) {
        // Changes a copy of what the factory returns, so attributes other than the name stay as
        // the factory set them.
        DesignItem made = *factory.createItem(kind);
        made.attributes["Name"] = name;
        made.x = x;
        made.y = y;
        return made;
    }
    DesignItem resistor(const std::string& name) { return item(CircuitItemsSpec::Resistor, name); }

    // Declaration order matters here: the factory takes the catalogue's address, and the graphics
    // take the board, step, assets, builder and factory. Members are destroyed in reverse, so all
    // of these outlive the graphics.
    CircuitItemsSpec catalogue;
    CircuitItemFactory factory{&catalogue};
    FakeBoard board;
    // Handed over by address, so a test can change the step after the graphics are built.
    double gridStep = 1.0;
    ostrel_test::ManualAssetManager assets{8};
    ostrel_test::ScriptedAccessoryBuilder builder;
    // Held by pointer so that a test can destroy the graphics early while the fakes live on.
    std::unique_ptr<FakeCircuitGraphics> graphics =
        std::make_unique<FakeCircuitGraphics>(board, &gridStep, assets, builder, factory);
    std::vector<std::string> log;
};

// The lowest gap wins: R1 and R3 give R2, and a lone R2 gives R1, where counting the widgets and
// adding one would give R2.
TEST_F(DesignGraphicsTest, GeneratesTheSmallestFreeNumberComparedWithEachWidgetsName) {
    struct Case {
        std::vector<std::string> placed;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, "R1"},
        {{"R1", "R2"}, "R3"},
        {{"R2"}, "R1"},
        {{"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9"}, "R10"},
        {{"R1", "R3"}, "R2"},
        // Leading zeros, other prefixes and longer prefixes are other names.
        {{"R01", "RR1", "C1", "R1x"}, "R1"},
    };
    for (const Case& c : cases) {
        // Names left from the previous case would block numbers in this one.
        graphics->clearWidgets();
        for (const std::string& name : c.placed) {
            DesignItem placed = resistor(name);
            graphics->buildWidgetFromItem(placed);
        }
        EXPECT_EQ(graphics->generateName("R"), c.expected) << c.expected;
    }

    // The widget's "Name", not its key, blocks a name.
    graphics->clearWidgets();
    DesignItem placed = resistor("X9");
    // The widget is filed under X9 and renamed in place, so R1 is taken although no widget is
    // filed under it.
    graphics->buildWidgetFromItem(placed)->item.attributes["Name"] = "R1";
    EXPECT_EQ(graphics->generateName("R"), "R2");
}

// Each coordinate is rounded as a multiple of the step. With step 2, 7.0 is 3.5 steps, which
// rounds to 4 and gives 8, while -3.1 is -1.55 steps, which rounds to -2 and gives -4. With step
// 1, the half in -2.5 goes to -3, not up to -2.
TEST_F(DesignGraphicsTest, SnapsTheCursorToTheGridHalvesAwayFromZero) {
    struct Case {
        Position<double> cursor;
        double step;
        Position<double> expected;
    };
    const std::vector<Case> cases = {
        {{2.5, -2.5}, 1.0, {3, -3}},
        {{2.49, 0.5}, 1.0, {2, 1}},
        {{-0.4, 0.0}, 1.0, {0, 0}},
        {{7.0, -3.1}, 2.0, {8, -4}},
    };
    for (const Case& c : cases) {
        board.cursor = c.cursor;
        gridStep = c.step;
        EXPECT_EQ(graphics->getGridCursorPosition(), c.expected) << c.cursor.x << "," << c.cursor.y;
    }
}

TEST_F(DesignGraphicsTest, BuildsAWidgetFiledByNamePaintedOverItsOwnCopy) {
    DesignItem source = resistor("R4");
    WidgetBase* widget = graphics->buildWidgetFromItem(source);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(graphics->getWidgetByName("R4"), widget);
    EXPECT_EQ(graphics->getWidgetByName("R5"), nullptr);
    // The painter must point at the widget's own item, not at the caller's, or later edits of the
    // widget would not reach the drawing.
    EXPECT_EQ(widget->painter->getItem(), &widget->item);
    EXPECT_EQ(graphics->drawings.paints, 2); // before and after the kind's update
    EXPECT_EQ(graphics->updated, std::vector<std::string>{"R4"});
    source.x = 99; // the widget keeps its own copy
    EXPECT_EQ(widget->item.x, 0);

    // createWidget leaves the item at the factory's place; createWidgetLike copies everything but the name.
    WidgetBase* created = graphics->createWidget(CircuitItemsSpec::Resistor);
    EXPECT_EQ(created->getName(), "R1");
    EXPECT_EQ(created->item.x, 0);
    // Shares its name with the first widget on purpose: R4 and R1 are taken, so the copy becomes
    // R2.
    DesignItem original = resistor("R4");
    original.x = 5;
    original.attributes["Resistance"] = "4k7";
    WidgetBase* copy = graphics->createWidgetLike(original);
    EXPECT_EQ(copy->getName(), "R2");
    EXPECT_EQ(copy->item.x, 5);
    EXPECT_EQ(copy->item.attributes.at("Resistance"), "4k7");

    // The three entries are R4, R1 and R2, keyed by name; the copy's x of 5 shows that the design
    // carries the widgets' current values.
    const std::unique_ptr<Design> design = graphics->getDesign();
    EXPECT_TRUE(design->path.segments.empty());
    EXPECT_EQ(design->items.size(), 3u);
    EXPECT_EQ(design->items.at("R2").x, 5);
}

TEST_F(DesignGraphicsTest, AWidgetBuiltUnderANameInUseGetsAFreshNameAndLeavesNoGhost) {
    // Must exist before the clash, so that the warning logged during the renaming is caught.
    ostrel_test::LogCapture capture;
    DesignItem first = resistor("R1");
    graphics->buildWidgetFromItem(first);
    // Filed under R2 while its name says R1, as a hand-edited file may have it.
    DesignItem second = resistor("R2");
    graphics->buildWidgetFromItem(second)->item.attributes["Name"] = "R1";
    DesignItem clash = resistor("R2");
    clash.x = 7;
    // R1 is in use as a name twice. No widget is named R2, but one is filed under it, so taking R2
    // would displace that widget; R3 is the first number that is free in both senses.
    WidgetBase* renamed = graphics->buildWidgetFromItem(clash);

    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->getName(), "R3"); // free both as a name and as a key
    EXPECT_EQ(renamed->item.x, 7);
    EXPECT_EQ(graphics->getWidgetByName("R3"), renamed);
    EXPECT_EQ(graphics->getWidgets().size(), 3u);
    EXPECT_TRUE(capture.contains("WARNING"));
    EXPECT_TRUE(capture.contains("R2"));
    // A fake painter adds a ghost when it is destroyed while still painted, so an empty list means
    // that no drawing was left behind by a discarded painter.
    EXPECT_TRUE(graphics->drawings.ghosts.empty());
    // Every item reaches the design that the next save writes.
    EXPECT_EQ(graphics->getDesign()->items.size(), 3u);

    // Removing widgets takes their drawings off first.
    graphics->clearWidgets();
    EXPECT_TRUE(graphics->drawings.ghosts.empty());
    // Erasing lowers the count under the name last painted, and the entry stays in the map at
    // zero. Changing a widget's name after painting therefore does not upset the balance.
    for (const auto& [name, count] : graphics->drawings.onBoard) {
        EXPECT_EQ(count, 0) << name;
    }
}

// Input is queued first and its receiver is looked up at delivery, so a mode change in between
// redirects events already waiting.
TEST_F(DesignGraphicsTest, RelaysInputToTheModeCurrentWhenTheDeliveryRuns) {
    RecordingController first("first", log);
    RecordingController second("second", log);
    DesignItem source = resistor("R1");
    graphics->buildWidgetFromItem(source);
    ASSERT_EQ(board.receiver(), graphics.get());

    // Nothing arrives synchronously; with no mode the delivery is dropped.
    board.onEvent({BoardEventType::LeftPress, {}, 0});
    EXPECT_TRUE(log.empty());
    // Drains the first press while there is no mode; left pending, it would reach a mode set later
    // and add a line to the log.
    assets.runDue();
    EXPECT_TRUE(log.empty());

    graphics->setModeController(&first, &first);
    board.onEvent({BoardEventType::Move, {}, 0});
    graphics->painterOf("R1").press(WidgetEvent::LeftPress);
    EXPECT_TRUE(log.empty());
    graphics->setModeController(&second, &second); // a mode change before the delivery runs
    assets.runDue();
    // The numbers are the enum values of Move (5) and LeftPress (2), so reordering either enum
    // changes this text. The exact match also shows that setting a mode controller calls neither
    // start nor stop on it.
    EXPECT_EQ(log, (std::vector<std::string>{"second board 5", "second widget R1 2"}));
}

TEST_F(DesignGraphicsTest, ARelayPendingWhenTheGraphicsGoesNeverRuns) {
    RecordingController mode("mode", log);
    DesignItem source = resistor("R1");
    graphics->buildWidgetFromItem(source);
    graphics->setModeController(&mode, &mode);
    board.onEvent({BoardEventType::LeftPress, {}, 0});
    graphics->painterOf("R1").press(WidgetEvent::HoverEnter);
    // One board event and one widget event are still queued here, and the mode is still alive, so
    // a delivery that ran anyway would show in the log.
    graphics.reset(); // the tab closes
    // The board outlives the graphics, so they must withdraw as its receiver when they go.
    EXPECT_EQ(board.receiver(), nullptr);
    assets.runDue();
    EXPECT_TRUE(log.empty());
}

// A part's window cannot be drawn when the project's circuits could not be read: the message says why when that is
// known, and what the user can do when it is not, never that some log holds it.
TEST_F(DesignGraphicsTest, AnItemWindowThatCannotBeDrawnSaysWhy) {
    // An editor with no cached spec, which forces the graphics to ask for one.
    struct Unread : DesignEditorBase {
        void graphicsUpdated() override {}
        ProjectSpec getProjectSpec() override { return {}; }
        ProjectSpec* getCachedProjectSpec() override { return nullptr; }
        // Answers within the call, with a null spec and the reason; an empty reason stands for an
        // unknown one.
        void requestProjectSpec(SpecHandler done) override { done(nullptr, failure); }
        void specialEvent(WidgetBase*, WidgetEvent) override {}
        std::string getResourceName() override { return "main"; }
        void setState(EditorState) override {}
        void updateDesign(std::shared_ptr<Design>, bool) override {}
        std::string failure;
    } editor;
    graphics->setEditor(&editor);
    DesignItem r = resistor("R1");
    graphics->buildWidgetFromItem(r);
    const std::string lead = "Cannot open the window of R1: the project's circuits, which it is drawn from, could not "
                             "be read";
    const struct {
        std::string failure;
        std::string text;
    } cases[] = {
        {"there was not enough memory to read them", lead + ": there was not enough memory to read them."},
        {"", lead + ". Try again; should it fail again, close the project and open it again."},
    };
    for (const auto& c : cases) {
        // Keeps the count of one below to the message of the current case.
        builder.messages.clear();
        editor.failure = c.failure;
        graphics->editItemProperties("R1");
        ASSERT_EQ(builder.messages.size(), 1u);
        EXPECT_EQ(builder.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(builder.messages[0].title, "Cannot edit the part");
        EXPECT_EQ(builder.messages[0].text, c.text);
        EXPECT_TRUE(builder.itemWindows.empty());
    }
}

TEST_F(DesignGraphicsTest, ItemDialogWritesBackThenHighlightsTheEditedWidget) {
    // An editor with a cached spec, so the window can open without a request, and with a count of
    // the graphics' change notices.
    struct Editor : DesignEditorBase {
        void graphicsUpdated() override { ++updates; }
        ProjectSpec getProjectSpec() override { return {}; }
        ProjectSpec* getCachedProjectSpec() override { return &spec; }
        void specialEvent(WidgetBase*, WidgetEvent) override {}
        std::string getResourceName() override { return "main"; }
        void setState(EditorState) override {}
        void updateDesign(std::shared_ptr<Design>, bool) override {}
        ProjectSpec spec;
        int updates = 0;
    } editor;
    graphics->setEditor(&editor);
    DesignItem r = resistor("R1");
    DesignItem wire = item(CircuitItemsSpec::Wire, "Wire1");
    DesignItem ground = item(CircuitItemsSpec::Ground, "gnd");
    graphics->buildWidgetFromItem(r);
    graphics->buildWidgetFromItem(wire);
    graphics->buildWidgetFromItem(ground);

    // A wire, a ground and an unknown name open no window.
    graphics->editItemProperties("Wire1");
    graphics->editItemProperties("gnd");
    graphics->editItemProperties("nobody");
    EXPECT_TRUE(builder.itemWindows.empty());

    graphics->editItemProperties("R1");
    ASSERT_EQ(builder.itemWindows.size(), 1u);
    // The window's name is the part's, while its itemName is the resource name that the editor
    // reports.
    EXPECT_EQ(builder.itemWindows[0]->name, "R1");
    EXPECT_EQ(builder.itemWindows[0]->itemName, "main");
    // Confirming writes the new value to the widget's own item, then causes one change notice, one
    // node refresh and one highlight.
    builder.itemWindows[0]->confirm({{"Resistance", "10k"}});
    EXPECT_EQ(graphics->getWidgetByName("R1")->item.attributes.at("Resistance"), "10k");
    EXPECT_EQ(editor.updates, 1);
    EXPECT_EQ(graphics->nodeRefreshes, 1);
    EXPECT_EQ(graphics->painterOf("R1").highlights, 1);

    // A confirmation after the tab has closed does nothing.
    graphics->editItemProperties("R1");
    graphics.reset();
    // Index 1 is the window just opened, as the first stays in the list. Its callback outlives the
    // graphics and must notice that they are gone, so the count stays at 1.
    builder.itemWindows[1]->callback();
    EXPECT_EQ(editor.updates, 1);
}

} // namespace
