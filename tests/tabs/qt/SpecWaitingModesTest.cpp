// A part's window and the Verify tool are drawn from the project's spec. Asked for while the project's circuits are
// read (the project page reading a large project, say), they leave the window answering: the board takes clicks
// meanwhile, a note says what is awaited, and the window opens, or the check runs, once the read is over.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <complex>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/loading/ProjectSpecReader.h"
#include "app/tabs/ResourceTabController.h"
#include "editor/modes/MoveEditorController.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "project/GatedCircuitFile.h"
#include "support/AppCoreHarness.h"
#include "tabs/circuit/CircuitToolBarButtons.h"
#include "tabs/qt/CircuitTabOnScreen.h"
#include "tabs/qt/SpecReadingNote.h"
#include "tabs/qt/circuit/CircuitToolBarController.h"
#include "widgets/qt/tiles/TileColumn.h"

namespace {

namespace fs = std::filesystem;
using circuit_tab_test::part;

std::string circuitText(const Circuit& circuit) {
    const std::vector<char> bytes = StudioCircuitSerializer().serialize(circuit);
    return std::string(bytes.begin(), bytes.end());
}

// A resistor with a ground on each of its pins, all filed in the circuit.
void addGroundedResistor(Circuit& circuit, CircuitItemFactory& factory, const std::string& name, double x,
                         const std::string& leftGround, const std::string& rightGround) {
    const DesignItem resistor = part(factory, CircuitItemsSpec::Resistor, name, x, 0);
    circuit.items[name] = resistor;
    const std::vector<std::string> grounds{leftGround, rightGround};
    for (std::size_t pin = 0; pin < 2; ++pin) {
        DesignItem ground = part(factory, CircuitItemsSpec::Ground, grounds[pin], 0, 0);
        ground.x = resistor.x + resistor.spec.pads[pin].x - ground.spec.pads[0].x;
        ground.y = resistor.y + resistor.spec.pads[pin].y - ground.spec.pads[0].y;
        circuit.items[grounds[pin]] = ground;
    }
}

// The circuit of project "demo", with its project's spec read by the real tab controller on a worker, shown in its
// tab; its parts are two resistors, each grounded on both pins, so that the circuit is correct.
class SpecWaitingModesTest : public testing::Test, public circuit_tab_test::CircuitTabOnScreen {
protected:
    void SetUp() override {
        Circuit circuit;
        addGroundedResistor(circuit, core.circuitFactory, "R1", 20, "G1", "G2");
        addGroundedResistor(circuit, core.circuitFactory, "R2", 60, "G3", "G4");
        core.writeProject("demo", {{"circuit/main.yml", circuitText(circuit)}});
        ASSERT_TRUE(core.openProject("demo"));
    }

    void TearDown() override {
        // The gate goes first: a read of the tab's own that reached the gated file after the test served its round
        // waits at its door, and the gate lets it through, so that the tab can join its reader; one that comes
        // later finds the file gone.
        gate.reset();
        tab.reset(); // cancels its read, if one is under way
        projectRead.reset();
    }

    std::unique_ptr<QtCircuitTab> openTab() {
        std::unique_ptr<ResourceDTO> resource =
            core.projectService.loadResource({"projects", "demo", "circuit", "main"});
        EXPECT_TRUE(resource && resource->resource);
        return std::make_unique<QtCircuitTab>(
            std::make_unique<ResourceTabController>(core.projectService, core.navigation, core.accessories, core.saves),
            &assets, std::move(resource), clipboard, &core.accessories, core.circuitFactory);
    }

    // The project page's read of the circuits, under way and held inside a large circuit that came since the tab
    // opened.
    void holdProjectRead() {
        gate.reset();
        projectRead.reset();
        Circuit large;
        for (int i = 0; i < 200; ++i) {
            DesignItem resistor =
                part(core.circuitFactory, CircuitItemsSpec::Resistor, "R" + std::to_string(i), 40.0 * i, 0);
            large.items[resistor.attributes.at("Name")] = resistor;
        }
        gate = std::make_unique<ostrel_test::GatedCircuitFile>(
            core.repository, core.dir / "demo" / "circuit" / "large.yml", circuitText(large));
        ASSERT_TRUE(core.projectService.openResource({"projects", "demo", "circuit", "large"}));
        projectRead = std::make_unique<ProjectSpecReader>(assets, core.projectService,
                                                          std::vector<std::string>{"projects", "demo"});
        projectReadOver = false;
        projectRead->request([this](std::shared_ptr<const ProjectSpec>) { projectReadOver = true; });
        ASSERT_TRUE(gate->awaitReader());
        gate->serveIfForgotten();
    }

    // The window goes on answering while the read is held: a timer set now goes off before the read is let go.
    void expectTheWindowAnswers() {
        bool fired = false;
        bool servedWhenFired = true;
        QTimer::singleShot(0, root(), [&] {
            fired = true;
            servedWhenFired = gate->isServed();
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }, 30000));
        EXPECT_FALSE(servedWhenFired) << "the window was kept waiting for the read";
    }

    // Lets the held read go on, and runs the window's timers until the project page and the tab have their spec. A
    // read of the tab's own that reaches the gated file only now is let through as well.
    void releaseRead() {
        gate->serve();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (gate->readerWaiting()) {
                    gate->serve();
                }
                assets.advance(ProjectSpecReader::kPollMilliseconds);
                return projectReadOver && (!tab || !tab->getEditor()->isWaitingForSpec());
            },
            30000));
        QApplication::processEvents();
    }

    // Runs the window's timers until the tab's editor has its answer, with no read held.
    void awaitSpec() {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                assets.advance(ProjectSpecReader::kPollMilliseconds);
                return !tab->getEditor()->isWaitingForSpec();
            },
            30000));
        QApplication::processEvents();
    }

    // A click on the Verify tool, the pointer taken there first, as the user gives it.
    void pressVerify() {
        auto* button = static_cast<QWidget*>(tab->getToolBarController()->item(circuit_toolbar::Verify).getShowable());
        const QPoint at = button->mapTo(root(), button->rect().center());
        ASSERT_TRUE(board_test::pointerTo(root()->mapToGlobal(at)));
        board_test::WindowInput input(root());
        input.move(at);
        QApplication::processEvents();
        input.click(at);
        assets.advance(0);
    }

    void key(Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(root()->windowHandle(), pressed, modifiers);
        assets.advance(0);
    }

    // A press on the part, a move of the pointer by that many pixels and the release there.
    void drag(const std::string& name, QPoint by) {
        const QPoint from = windowPointOf(name);
        board_test::WindowInput input(root());
        ASSERT_TRUE(board_test::pointerTo(root()->mapToGlobal(from)));
        input.move(from);
        input.press(from);
        assets.advance(0);
        ASSERT_TRUE(board_test::pointerTo(root()->mapToGlobal(from + by)));
        input.move(from + by);
        assets.advance(0);
        input.release(from + by);
        assets.advance(0);
    }

    // A click on the part, which selects it, and the Delete key.
    void deletePart(const std::string& name) {
        ASSERT_NO_FATAL_FAILURE(click(windowPointOf(name)));
        ASSERT_EQ(selection(), (std::set<std::string>{name}));
        key(Qt::Key_Delete);
        ASSERT_EQ(tab->getGraphics()->getWidgetByName(name), nullptr);
    }

    std::set<std::string> selection() const {
        auto* move = dynamic_cast<MoveEditorController*>(tab->getEditor()->getCurrentController());
        return move == nullptr ? std::set<std::string>{} : move->getSelection();
    }

    // The notes on the tab saying that the circuits are being read, shown.
    int shownWaitNotes() const {
        int shown = 0;
        for (QLabel* label : root()->findChildren<QLabel*>()) {
            shown += label->text() == spec_reading_note::kText && label->isVisible() ? 1 : 0;
        }
        return shown;
    }

    // The texts of the message tiles, in order.
    std::vector<std::string> tileTexts() {
        std::vector<std::string> texts;
        for (const TileMessage* tile : tab->getTileColumn().tiles) {
            texts.push_back(tile->textLabel->text().toStdString());
        }
        return texts;
    }

    std::vector<std::string> itemWindowsOpened() const {
        std::vector<std::string> names;
        for (const auto& window : core.accessories.itemWindows) {
            names.push_back(window->name);
        }
        return names;
    }

    ostrel_test::AppCoreHarness core;
    std::unique_ptr<ostrel_test::GatedCircuitFile> gate;
    std::unique_ptr<ProjectSpecReader> projectRead;
    bool projectReadOver = false;
};

const std::vector<std::string> kCorrect{"The circuit is correct."};

// The user double-clicks a part while the project page reads the project's circuits: the double click is let go at
// once, a note says what is awaited, the window keeps answering and takes a click, and the part's window opens once
// the circuits are read; it edits that part.
TEST_F(SpecWaitingModesTest, ADoubleClickWhileTheCircuitsAreReadOpensThePartsWindowOnceTheyAre) {
    ASSERT_NO_FATAL_FAILURE(show(openTab()));
    ASSERT_NO_FATAL_FAILURE(holdProjectRead());

    ASSERT_NO_FATAL_FAILURE(doubleClick(windowPointOf("R2")));
    EXPECT_FALSE(gate->isServed()) << "the double click waited for the read";
    EXPECT_TRUE(itemWindowsOpened().empty());
    EXPECT_EQ(shownWaitNotes(), 0);
    assets.advance(spec_reading_note::kWaitShownAfterMilliseconds);
    EXPECT_EQ(shownWaitNotes(), 1);
    ASSERT_NO_FATAL_FAILURE(expectTheWindowAnswers());
    ASSERT_NO_FATAL_FAILURE(click(windowPointOf("R1")));
    EXPECT_EQ(selection(), (std::set<std::string>{"R1"}));
    EXPECT_FALSE(gate->isServed());

    ASSERT_NO_FATAL_FAILURE(releaseRead());
    ASSERT_EQ(itemWindowsOpened(), (std::vector<std::string>{"R2"}));
    EXPECT_EQ(shownWaitNotes(), 0);
    EXPECT_TRUE(core.accessories.messages.empty());
    core.accessories.itemWindows[0]->confirm({{"Resistance", "47k"}});
    EXPECT_EQ(tab->getGraphics()->getWidgetByName("R2")->item.attributes.at("Resistance"), "47k");
    EXPECT_NE(tab->getGraphics()->getWidgetByName("R1")->item.attributes.at("Resistance"), "47k");
}

// The user presses Verify while the project page reads the project's circuits: the press is let go at once, the
// editor is back in the move mode, a note says what is awaited, and the findings follow once the circuits are read.
TEST_F(SpecWaitingModesTest, VerifyWhileTheCircuitsAreReadChecksOnceTheyAre) {
    ASSERT_NO_FATAL_FAILURE(show(openTab()));
    ASSERT_NO_FATAL_FAILURE(holdProjectRead());

    ASSERT_NO_FATAL_FAILURE(pressVerify());
    EXPECT_FALSE(gate->isServed()) << "the press waited for the read";
    EXPECT_EQ(tab->getEditor()->getState().mode, 0);
    EXPECT_TRUE(tileTexts().empty());
    assets.advance(spec_reading_note::kWaitShownAfterMilliseconds);
    EXPECT_EQ(shownWaitNotes(), 1);
    ASSERT_NO_FATAL_FAILURE(expectTheWindowAnswers());
    ASSERT_NO_FATAL_FAILURE(pressVerify()); // asks for nothing more
    ASSERT_NO_FATAL_FAILURE(click(windowPointOf("R1")));
    EXPECT_EQ(selection(), (std::set<std::string>{"R1"}));
    EXPECT_FALSE(gate->isServed());

    ASSERT_NO_FATAL_FAILURE(releaseRead());
    EXPECT_EQ(tileTexts(), kCorrect);
    EXPECT_EQ(shownWaitNotes(), 0);
    EXPECT_TRUE(core.accessories.messages.empty());
}

// What the user does while a part's window waits for the circuits decides what opens: nothing for a part deleted
// meanwhile or a tab closed meanwhile, and only the last part double-clicked.
TEST_F(SpecWaitingModesTest, WhatTheUserDidMeanwhileDecidesWhichWindowOpens) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        std::vector<std::string> opened;
    };
    const std::vector<Case> cases{
        {"the part deleted", [&] { ASSERT_NO_FATAL_FAILURE(deletePart("R2")); }, {}},
        {"another part double-clicked", [&] { ASSERT_NO_FATAL_FAILURE(doubleClick(windowPointOf("R1"))); }, {"R1"}},
        {"the tab closed", [&] { tab.reset(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tab.reset();
        core.accessories.itemWindows.clear();
        // The circuit as the case found it, whatever the last one did to it.
        Circuit circuit;
        addGroundedResistor(circuit, core.circuitFactory, "R1", 20, "G1", "G2");
        addGroundedResistor(circuit, core.circuitFactory, "R2", 60, "G3", "G4");
        core.writeProject("demo", {{"circuit/main.yml", circuitText(circuit)}});
        ASSERT_NO_FATAL_FAILURE(holdProjectRead());
        ASSERT_NO_FATAL_FAILURE(releaseRead());
        ASSERT_NO_FATAL_FAILURE(show(openTab()));
        ASSERT_NO_FATAL_FAILURE(holdProjectRead());

        ASSERT_NO_FATAL_FAILURE(doubleClick(windowPointOf("R2")));
        ASSERT_TRUE(itemWindowsOpened().empty());
        ASSERT_NO_FATAL_FAILURE(c.meanwhile());
        ASSERT_NO_FATAL_FAILURE(releaseRead());
        EXPECT_EQ(itemWindowsOpened(), c.opened);
        EXPECT_TRUE(core.accessories.messages.empty());
    }
}

// A spec that cannot be read (the project is no longer open) opens no window and checks nothing: the user is told
// why, in the message itself, and the tiles stay as they were.
TEST_F(SpecWaitingModesTest, ASpecThatCannotBeReadIsShownToTheUser) {
    ASSERT_NO_FATAL_FAILURE(show(openTab()));
    ASSERT_NO_FATAL_FAILURE(pressVerify());
    ASSERT_EQ(tileTexts(), kCorrect);
    ASSERT_TRUE(core.projectService.closeProject("demo"));

    struct Case {
        const char* name;
        std::function<void()> ask;
        const char* title;
        std::string text;
    };
    const std::string why = ": the project \"demo\" is not open in the studio.";
    const std::vector<Case> cases{
        {"double click", [&] { ASSERT_NO_FATAL_FAILURE(doubleClick(windowPointOf("R2"))); }, "Cannot edit the part",
         "Cannot open the window of R2: the project's circuits, which it is drawn from, could not be read" + why},
        {"verify", [&] { ASSERT_NO_FATAL_FAILURE(pressVerify()); }, "Cannot verify the circuit",
         "The circuit was not checked: the project's circuits, which its sheets are checked with, could not be read" +
             why},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.accessories.messages.clear();
        ASSERT_NO_FATAL_FAILURE(c.ask());
        ASSERT_NO_FATAL_FAILURE(awaitSpec());
        ASSERT_EQ(core.accessories.messages.size(), 1u);
        EXPECT_EQ(core.accessories.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(core.accessories.messages[0].title, c.title);
        EXPECT_EQ(core.accessories.messages[0].text, c.text);
        EXPECT_TRUE(itemWindowsOpened().empty());
        EXPECT_EQ(tileTexts(), kCorrect);
        EXPECT_EQ(shownWaitNotes(), 0);
    }
}

// The notice that the circuit is correct was true of the circuit as it was: an edit with the mouse or a key takes
// it away. Verify is pressed before each edit, and shows it again.
TEST_F(SpecWaitingModesTest, TheCorrectNoticeGoesWhenTheCircuitChanges) {
    ASSERT_NO_FATAL_FAILURE(show(openTab()));
    struct Edit {
        const char* name;
        std::function<void()> perform;
    };
    const std::vector<Edit> edits{
        // Two grounds are left on their own, which the circuit may hold: it is still correct for the next press.
        {"a part deleted", [&] { ASSERT_NO_FATAL_FAILURE(deletePart("R2")); }},
        {"undo",
         [&] {
             key(Qt::Key_Z, Qt::ControlModifier);
             ASSERT_NE(tab->getGraphics()->getWidgetByName("R2"), nullptr);
         }},
        {"a part moved",
         [&] {
             const DesignItem before = tab->getGraphics()->getWidgetByName("R2")->item;
             ASSERT_NO_FATAL_FAILURE(drag("R2", QPoint(150, 90)));
             const DesignItem& after = tab->getGraphics()->getWidgetByName("R2")->item;
             ASSERT_TRUE(after.x != before.x || after.y != before.y) << "the part did not move";
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        ASSERT_NO_FATAL_FAILURE(pressVerify());
        // The saves of the edits before have the circuits read again.
        ASSERT_NO_FATAL_FAILURE(awaitSpec());
        ASSERT_EQ(tileTexts(), kCorrect);
        const QPointer<TileMessage> notice = tab->getTileColumn().tiles.front();
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 30000));
        ASSERT_NO_FATAL_FAILURE(edit.perform());
        EXPECT_TRUE(tileTexts().empty());
        EXPECT_TRUE(notice.isNull() || !notice->isVisible());
    }
}

// Verify's findings of faults were true of the circuit as it was, as its notice of a correct circuit was: the user
// turns a grounded part with Ctrl+R, which takes its pins off their grounds, Verify says so, and a mend with Ctrl+Z,
// or any other edit with the mouse or a key, takes every finding away.
TEST_F(SpecWaitingModesTest, TheFaultsFoundGoWhenTheCircuitChanges) {
    struct Edit {
        const char* name;
        std::function<void()> perform;
    };
    const std::vector<Edit> edits{
        {"undo of the turn",
         [&] {
             key(Qt::Key_Z, Qt::ControlModifier);
             EXPECT_EQ(tab->getGraphics()->getWidgetByName("R2")->item.orientation, std::complex<double>(1.0, 0.0));
         }},
        {"a part moved",
         [&] {
             const DesignItem before = tab->getGraphics()->getWidgetByName("R1")->item;
             ASSERT_NO_FATAL_FAILURE(drag("R1", QPoint(150, 90)));
             const DesignItem& after = tab->getGraphics()->getWidgetByName("R1")->item;
             ASSERT_TRUE(after.x != before.x || after.y != before.y) << "the part did not move";
         }},
        {"a part deleted", [&] { ASSERT_NO_FATAL_FAILURE(deletePart("R2")); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // The correct circuit of the fixture, whatever the edit before did to it.
        tab.reset();
        Circuit circuit;
        addGroundedResistor(circuit, core.circuitFactory, "R1", 20, "G1", "G2");
        addGroundedResistor(circuit, core.circuitFactory, "R2", 60, "G3", "G4");
        core.writeProject("demo", {{"circuit/main.yml", circuitText(circuit)}});
        ASSERT_NO_FATAL_FAILURE(show(openTab()));

        ASSERT_NO_FATAL_FAILURE(click(windowPointOf("R2")));
        ASSERT_EQ(selection(), (std::set<std::string>{"R2"}));
        key(Qt::Key_R, Qt::ControlModifier);
        ASSERT_NE(tab->getGraphics()->getWidgetByName("R2")->item.orientation, std::complex<double>(1.0, 0.0))
            << "the part was not turned";
        ASSERT_NO_FATAL_FAILURE(pressVerify());
        ASSERT_NO_FATAL_FAILURE(awaitSpec());
        std::vector<QPointer<TileMessage>> faults;
        for (TileMessage* tile : tab->getTileColumn().tiles) {
            EXPECT_NE(tile->textLabel->text().indexOf("is unconnected."), -1) << tile->textLabel->text().toStdString();
            faults.emplace_back(tile);
        }
        ASSERT_GE(faults.size(), 2u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return faults.front()->isVisible(); }, 30000));

        ASSERT_NO_FATAL_FAILURE(edit.perform());
        EXPECT_TRUE(tileTexts().empty());
        for (const QPointer<TileMessage>& fault : faults) {
            EXPECT_TRUE(fault.isNull() || !fault->isVisible());
        }
    }
}

} // namespace
