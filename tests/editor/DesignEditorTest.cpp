#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EditorFakes.h"
#include "editor/DesignEditor.h"
#include "editor/EditorAdapters.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/ResourceDTO.h"
#include "support/LogCapture.h"
#include "support/ProjectStack.h"
#include "support/TempDir.h"

using editor_test::FakeBoard;
using editor_test::FakeCircuitGraphics;
using editor_test::RecordingController;
using editor_test::RecordingResources;

namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

// Saves through the project service, as the tab's controller does.
class ProjectResources : public RecordingResources {
public:
    explicit ProjectResources(ProjectService& service) : service(service) {}
    void saveResource(std::vector<std::string> path, std::shared_ptr<Resource> resource, SaveAnswer answered) override {
        RecordingResources::saveResource(path, resource, [](bool) {});
        answered(service.saveResource(resource->path.segments, ResourceDTO(resource)));
    }
    std::shared_ptr<const ProjectSpec> getProjectSpec(std::vector<std::string> path) override {
        specRequests.push_back(path);
        return service.getProjectSpec(path);
    }
    ProjectService& service;
};

// Keeps each save's answer for the test to give, as a save written beside the window answers later.
class DeferredResources : public RecordingResources {
public:
    void saveResource(std::vector<std::string> path, std::shared_ptr<Resource> resource, SaveAnswer answered) override {
        RecordingResources::saveResource(path, resource, [](bool) {});
        answers.push_back(std::move(answered));
    }
    std::vector<SaveAnswer> answers;
};

class DesignEditorTest : public testing::Test, public ostrel_test::ProjectStack {
protected:
    DesignItem item(unsigned kind, const std::string& name, double x, double y) {
        DesignItem made = *circuitFactory.createItem(kind);
        made.attributes["Name"] = name;
        made.x = x;
        made.y = y;
        return made;
    }
    DesignItem wire(const std::string& name, double x, double y, double length) {
        DesignItem made = item(CircuitItemsSpec::Wire, name, x, y);
        made.attributes["length"] = std::to_string(length);
        circuitFactory.updateItemSpec(made, ProjectSpec{});
        return made;
    }

    // A project "demo" whose circuit "main" holds a resistor and two wires that continue each other.
    std::shared_ptr<Circuit> loadMainCircuit() {
        Circuit circuit;
        for (const DesignItem& placed :
             {item(CircuitItemsSpec::Resistor, "R1", 0, 0), wire("W1", 20, 0, 10), wire("W2", 30, 0, 10)}) {
            circuit.items[placed.attributes.at("Name")] = placed;
        }
        const std::vector<char> bytes = StudioCircuitSerializer().serialize(circuit);
        ostrel_test::writeFile(dir / "demo" / "circuit" / "main.yml", std::string(bytes.begin(), bytes.end()));
        EXPECT_TRUE(projectService.loadProject((dir / "demo").string()));
        std::unique_ptr<ResourceDTO> loaded = projectService.loadResource({"projects", "demo", "circuit", "main"});
        EXPECT_TRUE(loaded && loaded->resource);
        return loaded ? std::dynamic_pointer_cast<Circuit>(loaded->resource) : nullptr;
    }

    // The circuit as the file on disk holds it now.
    std::shared_ptr<Circuit> reread() {
        std::unique_ptr<ResourceDTO> loaded = projectService.loadResource({"projects", "demo", "circuit", "main"});
        return loaded ? std::dynamic_pointer_cast<Circuit>(loaded->resource) : nullptr;
    }

    std::unique_ptr<CircuitEditor> makeEditor(std::shared_ptr<Circuit> circuit) {
        return std::make_unique<CircuitEditor>(std::move(circuit), controllers, graphics, circuitFactory, resources,
                                               assets);
    }

    ostrel_test::TempDir dir;
    FakeBoard board;
    double gridStep = 1.0;
    ostrel_test::ManualAssetManager assets{8};
    ostrel_test::ScriptedAccessoryBuilder builder;
    FakeCircuitGraphics graphics{board, &gridStep, assets, builder, circuitFactory};
    ProjectResources resources{projectService};
    Log log;
    RecordingController move{"move", log};
    RecordingController wireMode{"wire", log};
    RecordingController zoomFit{"fit", log};
    std::map<int, DesignEditorController*> controllers{{0, &move}, {1, &wireMode}, {3, &zoomFit}};
};

TEST_F(DesignEditorTest, AnEditIsWrittenBackNormalisedRebuiltSavedAndRecorded) {
    std::shared_ptr<Circuit> circuit = loadMainCircuit();
    ASSERT_TRUE(circuit);
    auto editor = makeEditor(circuit);
    ostrel_test::LogCapture capture(ostrel::INFO);
    editor->updateDesign(circuit, false);

    // The load normalises, builds every widget and records one entry, but saves nothing.
    EXPECT_TRUE(resources.saved.empty());
    EXPECT_EQ(editor->getHistory().entryCount(), 1u);
    EXPECT_EQ(graphics.getWidgets().size(), 2u); // the two wires are one
    EXPECT_EQ(graphics.nodeRefreshes, 1);
    EXPECT_TRUE(capture.contains("simplifyCircuit : 0 seconds"));
    EXPECT_TRUE(capture.contains("redrawAll : 0 seconds"));

    // A mode moves a part, then commits.
    WidgetBase* before = graphics.getWidgetByName("R1");
    before->item.x = 4;
    before->item.y = -2;
    editor->graphicsUpdated();

    WidgetBase* after = graphics.getWidgetByName("R1");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->item.x, 4);
    EXPECT_EQ(graphics.getWidgets().size(), 2u);
    EXPECT_EQ(editor->getHistory().entryCount(), 2u);
    EXPECT_EQ(editor->getHistory().getCurrent()->items.at("R1").x, 4);
    EXPECT_EQ(graphics.nodeRefreshes, 2);
    EXPECT_TRUE(capture.contains("readDesign : "));
    EXPECT_TRUE(capture.contains("updateDesign : "));
    ASSERT_EQ(resources.savedPaths.size(), 1u);
    EXPECT_EQ(resources.savedPaths[0], (std::vector<std::string>{"projects", "demo", "circuit", "main"}));

    std::shared_ptr<Circuit> onDisk = reread();
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->items.size(), 2u);
    EXPECT_EQ(onDisk->items.at("R1").x, 4);
    EXPECT_EQ(onDisk->items.at("R1").y, -2);
    int wires = 0;
    for (const auto& [name, placed] : onDisk->items) {
        if (placed.spec.typeName == "Wire") {
            ++wires;
            EXPECT_EQ(placed.x, 25);
            EXPECT_EQ(placed.attributes.at("length").substr(0, 2), "20");
        }
    }
    EXPECT_EQ(wires, 1);

    // Undo puts the file and the widgets back without recording; redo steps forward again.
    CircuitEditorAdapter adapter(editor.get());
    adapter.getKeyEvent({KeyCode::letter('Z'), KeyModifier::Control, false});
    EXPECT_EQ(graphics.getWidgetByName("R1")->item.x, 0);
    EXPECT_EQ(reread()->items.at("R1").x, 0);
    EXPECT_EQ(editor->getDesign()->items.at("R1").x, 0);
    EXPECT_EQ(editor->getHistory().entryCount(), 2u);
    EXPECT_EQ(graphics.nodeRefreshes, 3); // the markers follow the widgets
    adapter.getKeyEvent({KeyCode::letter('Y'), KeyModifier::Control, false});
    EXPECT_EQ(graphics.getWidgetByName("R1")->item.x, 4);
    EXPECT_EQ(reread()->items.at("R1").x, 4);
    EXPECT_EQ(graphics.nodeRefreshes, 4);
    EXPECT_TRUE(graphics.drawings.ghosts.empty());
}

// The history shares the documents it records with the editor instead of copying them; each step must still give
// back the exact file of its time, however the live document changed since.
TEST_F(DesignEditorTest, EveryHistoryStepWritesTheExactFileOfItsTime) {
    std::shared_ptr<Circuit> circuit = loadMainCircuit();
    ASSERT_TRUE(circuit);
    circuit->is_main = true;
    auto editor = makeEditor(circuit);
    editor->updateDesign(circuit, false);
    CircuitEditorAdapter adapter(editor.get());
    const fs::path file = dir / "demo" / "circuit" / "main.yml";
    const auto bytesOf = [](const Design& design) {
        const std::vector<char> bytes = StudioCircuitSerializer().serialize(design);
        return std::string(bytes.begin(), bytes.end());
    };
    const auto moveTo = [&](double x) {
        graphics.getWidgetByName("R1")->item.x = x;
        editor->graphicsUpdated();
        return ostrel_test::readFile(file);
    };
    const auto step = [&](bool back) {
        adapter.getKeyEvent({KeyCode::letter(back ? 'Z' : 'Y'), KeyModifier::Control, false});
        return ostrel_test::readFile(file);
    };

    const std::string loaded = bytesOf(*circuit); // normalised, never saved
    const std::string first = moveTo(4);
    const std::string second = moveTo(8);
    ASSERT_NE(first, second);
    EXPECT_EQ(first.rfind("is_main: true\n", 0), 0u);

    EXPECT_EQ(step(true), first);
    EXPECT_EQ(step(true), loaded);
    EXPECT_EQ(graphics.getWidgetByName("R1")->item.x, 0);
    EXPECT_EQ(step(false), first);
    EXPECT_EQ(step(false), second);
    EXPECT_EQ(graphics.getWidgetByName("R1")->item.x, 8);

    // An edit after undo drops the redo branch; the step it came from keeps its file.
    EXPECT_EQ(step(true), first);
    const std::string third = moveTo(12);
    EXPECT_EQ(step(true), first);
    EXPECT_EQ(step(true), loaded);
    EXPECT_EQ(step(false), first);
    EXPECT_EQ(step(false), third);
    EXPECT_EQ(editor->getHistory().entryCount(), 3u);

    // The tab's document stays the one being edited, and reads as the file.
    EXPECT_EQ(editor->getDesign(), circuit);
    EXPECT_EQ(bytesOf(*circuit), third);

    // Entries that are the document itself, recorded twice, keep the items of their time when the document is
    // normalised again.
    editor->updateDesign(circuit, false);
    graphics.getWidgetByName("R1")->item.x = 16;
    editor->graphicsUpdated();
    EXPECT_EQ(step(true), third);
    EXPECT_EQ(step(true), third);
    EXPECT_EQ(step(true), first);
}

// The edits show and are recorded at once while their saves are written beside the window. A refusal that comes later
// takes back the refused edit and every edit made after it, whose saves are given up with it: the board and the
// history go back to what the file holds, and the answers of the later saves change nothing. A refused undo leaves
// the history where the file is, so that the next undo tries the same step again.
TEST_F(DesignEditorTest, ARefusalThatComesLaterTakesBackTheRefusedEditAndThoseAfterIt) {
    std::shared_ptr<Circuit> circuit = loadMainCircuit();
    ASSERT_TRUE(circuit);
    DeferredResources deferred;
    CircuitEditor editor(circuit, controllers, graphics, circuitFactory, deferred, assets);
    editor.updateDesign(circuit, false);
    CircuitEditorAdapter adapter(&editor);
    const auto moveTo = [&](double x) {
        graphics.getWidgetByName("R1")->item.x = x;
        editor.graphicsUpdated();
    };
    const auto shownAt = [&] { return graphics.getWidgetByName("R1")->item.x; };
    const auto heldAt = [&] { return editor.getDesign()->items.at("R1").x; };

    ostrel_test::LogCapture quiet;
    moveTo(4);
    moveTo(8);
    moveTo(12);
    ASSERT_EQ(deferred.answers.size(), 3u);
    EXPECT_EQ(shownAt(), 12);
    EXPECT_EQ(editor.getHistory().entryCount(), 4u);
    EXPECT_EQ(deferred.saved.back().items.at("R1").x, 12);

    deferred.answers[0](true);
    EXPECT_EQ(shownAt(), 12);
    deferred.answers[1](false);
    EXPECT_EQ(shownAt(), 4);
    EXPECT_EQ(heldAt(), 4);
    EXPECT_EQ(editor.getHistory().entryCount(), 2u);
    EXPECT_EQ(editor.getHistory().getCurrent()->items.at("R1").x, 4);
    deferred.answers[2](false); // given up with the refused one
    EXPECT_EQ(shownAt(), 4);
    EXPECT_EQ(editor.getHistory().entryCount(), 2u);

    // A refused undo: the board and the history stay where the file is, and the next undo takes the step again.
    adapter.getKeyEvent({KeyCode::letter('Z'), KeyModifier::Control, false});
    EXPECT_EQ(shownAt(), 0);
    ASSERT_EQ(deferred.answers.size(), 4u);
    deferred.answers[3](false);
    EXPECT_EQ(shownAt(), 4);
    EXPECT_EQ(heldAt(), 4);
    EXPECT_EQ(editor.getHistory().getCurrentIndex(), 1);
    adapter.getKeyEvent({KeyCode::letter('Z'), KeyModifier::Control, false});
    ASSERT_EQ(deferred.answers.size(), 5u);
    EXPECT_EQ(deferred.saved.back().items.at("R1").x, 0);
    deferred.answers[4](true);
    EXPECT_EQ(shownAt(), 0);
    EXPECT_EQ(editor.getHistory().getCurrentIndex(), 0);
    EXPECT_TRUE(graphics.drawings.ghosts.empty());
}

TEST_F(DesignEditorTest, UndoAndRedoAtTheEndsOfTheHistoryOnlySetTheMoveMode) {
    auto circuit = std::make_shared<Circuit>();
    circuit->path = ResourcePath({"projects", "demo", "circuit", "main"}, "/x", "yml");
    auto editor = makeEditor(circuit);
    editor->updateDesign(circuit, false);
    editor->setState({1, 0});
    log.clear();
    const int refreshes = graphics.nodeRefreshes;
    CircuitEditorAdapter adapter(editor.get());
    adapter.getKeyEvent({KeyCode::letter('Z'), KeyModifier::Control, false});
    adapter.getKeyEvent({KeyCode::letter('Y'), KeyModifier::Control, false});
    EXPECT_EQ(editor->getState().mode, 0);
    EXPECT_TRUE(resources.saved.empty());
    EXPECT_EQ(graphics.nodeRefreshes, refreshes);
    EXPECT_EQ(log, (Log{"wire stop", "move start 0", "move stop", "move start 0"}));
}

TEST_F(DesignEditorTest, ModeChangesStopStartAndTellObserversInOrder) {
    auto circuit = std::make_shared<Circuit>();
    auto editor = makeEditor(circuit);
    std::vector<int> told;
    editor->addCallback([&](const EditorState& state) {
        told.push_back(state.mode);
        log.push_back("told " + std::to_string(state.mode));
    });

    // Zoom to fit hands back to the move mode from its start; observers end with the final mode.
    zoomFit.onStart = [&] { editor->setState({0, 0}); };
    editor->setState({3, 0});
    EXPECT_EQ(log, (Log{"told 3", "fit start 3", "fit stop", "told 0", "move start 0"}));
    EXPECT_EQ(told.back(), 0);
    EXPECT_EQ(graphics.getWidgetController(), &move);
    EXPECT_EQ(graphics.getBoardController(), &move);

    // The current mode asked again restarts.
    log.clear();
    editor->setState({0, 0});
    EXPECT_EQ(log, (Log{"move stop", "told 0", "move start 0"}));

    // The wire mode also receives node events, and keeps them after it is left.
    editor->setState({1, 0});
    EXPECT_EQ(graphics.getNodeController(), &wireMode);
    editor->setState({0, 0});
    EXPECT_EQ(graphics.getNodeController(), &wireMode);

    // A mode without a controller leaves none current: board events are dropped, keys reach only the shortcuts.
    log.clear();
    editor->setState({5, 0});
    EXPECT_EQ(editor->getCurrentController(), nullptr);
    EXPECT_EQ(graphics.getBoardController(), nullptr);
    EXPECT_EQ(told.back(), 5);
    board.onEvent({BoardEventType::LeftPress, {}, 0});
    assets.runDue();
    CircuitEditorAdapter adapter(editor.get());
    adapter.getKeyEvent({KeyCode::letter('A'), 0, false});
    EXPECT_EQ(log, (Log{"move stop", "told 5"}));
    adapter.getKeyEvent({KeyCode::Escape, 0, false});
    EXPECT_EQ(editor->getState().mode, 0);

    // A closed editor leaves no mode behind in the graphics.
    editor.reset();
    EXPECT_EQ(graphics.getWidgetController(), nullptr);
    EXPECT_EQ(graphics.getNodeController(), nullptr);
    EXPECT_EQ(graphics.getEditor(), nullptr);
}

TEST_F(DesignEditorTest, ShortcutsOfTheCircuitAndMonitorTabs) {
    auto circuit = std::make_shared<Circuit>();
    auto editor = makeEditor(circuit);
    CircuitEditorAdapter adapter(editor.get());
    const std::uint32_t ctrl = KeyModifier::Control;
    const std::uint32_t shift = KeyModifier::Shift;
    struct Case {
        std::int32_t modeBefore;
        KeyEvent key;
        std::int32_t modeAfter;
        bool toController;
    };
    const std::vector<Case> cases = {
        {1, {KeyCode::Escape, 0, false}, 0, false},
        {1, {KeyCode::Escape, shift, false}, 0, false},
        {3, {KeyCode::Escape, ctrl, false}, 0, false},
        {1, {KeyCode::Escape, 0, true}, 1, true},
        {0, {KeyCode::letter('W'), ctrl, false}, 1, false},
        {1, {KeyCode::letter('W'), ctrl, false}, 0, false},
        {3, {KeyCode::letter('W'), ctrl, false}, 1, false},
        {0, {KeyCode::letter('W'), ctrl, true}, 0, true},
        {0, {KeyCode::letter('W'), ctrl | shift, false}, 0, true},
        {0, {KeyCode::letter('W'), 0, false}, 0, true},
        {1, {KeyCode::letter('F'), ctrl, false}, 3, false},
        {1, {KeyCode::letter('Z'), ctrl | shift, false}, 1, true},
        {1, {KeyCode::letter('Z'), ctrl, false}, 0, false},
        {1, {KeyCode::letter('Y'), ctrl, false}, 0, false},
        {0, {KeyCode::Delete, 0, false}, 0, true},
    };
    for (const Case& c : cases) {
        editor->setState({c.modeBefore, 0});
        log.clear();
        adapter.getKeyEvent(c.key);
        EXPECT_EQ(editor->getState().mode, c.modeAfter) << c.key.code << " " << c.key.modifiers;
        const bool reached = !log.empty() && log.back().find(" key ") != std::string::npos;
        EXPECT_EQ(reached, c.toController) << c.key.code << " " << c.key.modifiers;
    }

    // The monitor tab has no wire or zoom keys: Control+W and Control+F go to its mode.
    auto monitor = std::make_shared<Monitor>();
    RecordingController monitorMove("monitor", log);
    std::map<int, DesignEditorController*> monitorModes{{0, &monitorMove}};
    MonitorEditor monitorEditor(monitor, monitorModes, graphics, monitorFactory, resources, assets);
    MonitorEditorAdapter monitorAdapter(&monitorEditor);
    monitorAdapter.setState({0, 0});
    log.clear();
    monitorAdapter.getKeyEvent({KeyCode::letter('W'), ctrl, false});
    monitorAdapter.getKeyEvent({KeyCode::letter('F'), ctrl, false});
    EXPECT_EQ(log, (Log{"monitor key 87 down", "monitor key 70 down"}));
    monitorAdapter.getKeyEvent({KeyCode::Escape, 0, false});
    EXPECT_EQ(log.back(), "monitor start 0");
}

TEST_F(DesignEditorTest, SavesPushesNamesAndOpensSheets) {
    auto circuit = std::make_shared<Circuit>();
    circuit->path = ResourcePath({"projects", "demo", "circuit", "main"}, "/x", "yml");
    resources.spec.projectName = "demo";
    RecordingResources plain;
    plain.spec.projectName = "demo";
    CircuitEditor editor(circuit, controllers, graphics, circuitFactory, plain, assets);

    editor.updateDesign(circuit, false);
    EXPECT_TRUE(plain.saved.empty());
    editor.updateDesign(circuit, true);
    EXPECT_EQ(plain.saved.size(), 1u);
    EXPECT_EQ(editor.getHistory().entryCount(), 2u);

    // An edit with nothing placed saves an empty table.
    editor.graphicsUpdated();
    EXPECT_TRUE(plain.saved.back().items.empty());
    EXPECT_EQ(editor.getHistory().entryCount(), 3u);

    // A refused save is logged, and the edit is taken back rather than recorded.
    plain.refuseSaves = true;
    ostrel_test::LogCapture capture;
    editor.graphicsUpdated();
    EXPECT_TRUE(capture.contains("Could not save main"));
    EXPECT_EQ(editor.getHistory().entryCount(), 3u);

    EXPECT_EQ(editor.getResourceName(), "main");
    const ProjectSpec spec = editor.getProjectSpec();
    EXPECT_EQ(plain.specRequests.back(), (std::vector<std::string>{"projects", "demo"}));
    EXPECT_EQ(spec.currentSheet, "main");
    EXPECT_EQ(editor.getCachedProjectSpec()->projectName, "demo");

    DesignItem sheet = *circuitFactory.createItem("HierarchicalSheet");
    sheet.attributes["Name"] = "S1";
    sheet.attributes["HierarchicalSheet"] = "filter";
    WidgetBase* widget = graphics.buildWidgetFromItem(sheet);
    graphics.specialEvent(widget, WidgetEvent::Special);
    ASSERT_EQ(plain.browsed.size(), 1u);
    EXPECT_EQ(plain.browsed[0], (std::vector<std::string>{"projects", "demo", "circuit", "filter"}));

    circuit->path = ResourcePath({"projects", "demo", "circuit"}, "/x", "yml");
    EXPECT_EQ(editor.getResourceName(), "");
}

} // namespace
