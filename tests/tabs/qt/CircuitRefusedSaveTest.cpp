#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/tabs/ResourceTabController.h"
#include "editor/modes/MoveEditorController.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "support/AppCoreHarness.h"
#include "tabs/qt/CircuitTabOnScreen.h"

namespace {

namespace fs = std::filesystem;
using circuit_tab_test::part;

// Where each part stands and how it is turned, by name.
std::map<std::string, std::string> placesOf(DesignGraphics& graphics) {
    std::map<std::string, std::string> places;
    for (const auto& [name, widget] : graphics.getWidgets()) {
        const DesignItem& item = widget->item;
        places[name] = std::to_string(item.x) + "," + std::to_string(item.y) + " " +
                       std::to_string(item.orientation.real()) + "," + std::to_string(item.orientation.imag());
    }
    return places;
}

// A circuit of a project on disk, opened in its tab through the project service and saved back through the real tab
// controller, as the studio does.
class CircuitRefusedSaveTest : public testing::Test, public circuit_tab_test::CircuitTabOnScreen {
protected:
    void SetUp() override {
        CircuitItemFactory& factory = core.circuitFactory;
        Circuit circuit;
        for (const DesignItem& placed : {part(factory, CircuitItemsSpec::Resistor, "R1", 10, 0),
                                         part(factory, CircuitItemsSpec::Ground, "G1", 0, 10),
                                         part(factory, CircuitItemsSpec::Ground, "G2", 30, 10)}) {
            circuit.items[placed.attributes.at("Name")] = placed;
        }
        const std::vector<char> bytes = StudioCircuitSerializer().serialize(circuit);
        core.writeProject("demo", {{"circuit/main.yml", std::string(bytes.begin(), bytes.end())}});
        ASSERT_TRUE(core.openProject("demo"));
    }
    void TearDown() override {
        // The folder is removed afterwards.
        fs::permissions(file(), fs::perms::owner_write, fs::perm_options::add);
    }

    fs::path file() const { return core.dir / "demo" / "circuit" / "main.yml"; }

    std::unique_ptr<QtCircuitTab> openTab(ostrel_test::ScriptedAccessoryBuilder& builder) {
        std::unique_ptr<ResourceDTO> resource =
            core.projectService.loadResource({"projects", "demo", "circuit", "main"});
        EXPECT_TRUE(resource && resource->resource);
        return std::make_unique<QtCircuitTab>(
            std::make_unique<ResourceTabController>(core.projectService, core.navigation, core.accessories, core.saves),
            &assets, std::move(resource), clipboard, &builder, core.circuitFactory);
    }

    ostrel_test::AppCoreHarness core;
    ostrel_test::ScriptedAccessoryBuilder editorBuilder;
};

// The user deletes a part of a circuit whose file is read-only: the refusal is shown, the file is as it was, and the
// board shows the part again, exactly as a board opened from the file shows it, so that what is seen is what a
// build will use.
TEST_F(CircuitRefusedSaveTest, ARefusedDeleteIsTakenBackOnTheBoardAndSaidSo) {
    ASSERT_NO_FATAL_FAILURE(show(openTab(editorBuilder)));
    fs::permissions(file(), fs::perms(0444));
    const std::string before = ostrel_test::readFile(file());
    const std::map<std::string, std::string> opened = placesOf(*tab->getGraphics());
    ASSERT_EQ(opened.size(), 3u);

    ASSERT_NO_FATAL_FAILURE(click(windowPointOf("R1")));
    auto* move = dynamic_cast<MoveEditorController*>(tab->getEditor()->getCurrentController());
    ASSERT_NE(move, nullptr);
    ASSERT_EQ(move->getSelection(), (std::set<std::string>{"R1"}));
    QTest::keyClick(root()->windowHandle(), Qt::Key_Delete);
    assets.advance(0);

    ASSERT_EQ(core.accessories.messages.size(), 1u);
    EXPECT_EQ(core.accessories.messages[0].kind, MessageKind::Error);
    EXPECT_THAT(core.accessories.messages[0].text, testing::HasSubstr(file().string()));
    EXPECT_THAT(core.accessories.messages[0].text,
                testing::EndsWith("The change was undone: the tab shows what the file holds."));
    EXPECT_EQ(ostrel_test::readFile(file()), before);

    EXPECT_NE(tab->getGraphics()->getWidgetByName("R1"), nullptr);
    EXPECT_EQ(placesOf(*tab->getGraphics()), opened);
    EXPECT_EQ(tab->getEditor()->getDesign()->items.count("R1"), 1u);
    // A board built from the file now.
    ostrel_test::ScriptedAccessoryBuilder otherBuilder;
    std::unique_ptr<QtCircuitTab> fromFile = openTab(otherBuilder);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            assets.advance(20);
            return !fromFile->isReadingSpec();
        },
        30000));
    EXPECT_EQ(placesOf(*tab->getGraphics()), placesOf(*fromFile->getGraphics()));
    fromFile.reset();

    // The refused edit is not in the history either: an undo has nothing to take back, and writes nothing.
    QTest::keyClick(root()->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    assets.advance(0);
    EXPECT_EQ(core.accessories.messages.size(), 1u);
    EXPECT_EQ(placesOf(*tab->getGraphics()), opened);

    // Writable again, the same delete goes through.
    fs::permissions(file(), fs::perms::owner_write, fs::perm_options::add);
    ASSERT_NO_FATAL_FAILURE(click(windowPointOf("R1")));
    QTest::keyClick(root()->windowHandle(), Qt::Key_Delete);
    assets.advance(0);
    EXPECT_EQ(core.accessories.messages.size(), 1u);
    EXPECT_EQ(tab->getGraphics()->getWidgetByName("R1"), nullptr);
    EXPECT_EQ(ostrel_test::readFile(file()).find("R1"), std::string::npos);
}

// An undo whose save is refused leaves the board, the history and the file together: the board shows what the file
// holds, and the next undo tries the same step again.
TEST_F(CircuitRefusedSaveTest, ARefusedUndoKeepsTheBoardOnWhatTheFileHolds) {
    ASSERT_NO_FATAL_FAILURE(show(openTab(editorBuilder)));
    ASSERT_NO_FATAL_FAILURE(click(windowPointOf("G2")));
    QTest::keyClick(root()->windowHandle(), Qt::Key_Delete);
    assets.advance(0);
    ASSERT_EQ(tab->getGraphics()->getWidgetByName("G2"), nullptr);
    const std::map<std::string, std::string> deleted = placesOf(*tab->getGraphics());
    fs::permissions(file(), fs::perms(0444));
    const std::string before = ostrel_test::readFile(file());

    QTest::keyClick(root()->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    assets.advance(0);
    ASSERT_EQ(core.accessories.messages.size(), 1u);
    EXPECT_EQ(ostrel_test::readFile(file()), before);
    EXPECT_EQ(placesOf(*tab->getGraphics()), deleted);

    fs::permissions(file(), fs::perms::owner_write, fs::perm_options::add);
    QTest::keyClick(root()->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    assets.advance(0);
    EXPECT_NE(tab->getGraphics()->getWidgetByName("G2"), nullptr);
    EXPECT_NE(ostrel_test::readFile(file()).find("G2"), std::string::npos);
}

} // namespace
