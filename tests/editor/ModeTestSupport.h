/*
 * Gives tests of the editor modes a working circuit editor whose view and saves can be inspected
 * afterwards. A fixture derives from ModeStack, puts its mode controllers into the shared map,
 * calls load with the starting items and then sends events. RecordingBoard keeps what the modes
 * ask of the view, while the recording resources keep what the editor saves. The editor and
 * adapter are null until load has run, so it has to come before anything that uses them.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EditorFakes.h"
#include "editor/DesignEditor.h"
#include "editor/EditorAdapters.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "support/ProjectStack.h"

namespace editor_test {

// A board that records how the modes drive the view and the rubber band.
class RecordingBoard : public FakeBoard {
public:
    void centerAt(double x, double y, double zoom) override { centred.push_back({x, y, zoom}); }
    void drawRectangle(Position<double> a, Position<double> b) override { rectangle = {a, b}, ++rectangles; }
    void clearRectangle() override { ++clears; }
    void showResizeMarkers(Position<double> centre, double width, double height) override {
        markers = {centre.x, centre.y, width, height};
    }
    void hideResizeMarkers() override { markers.clear(); }
    BoardDimensions getDimensions() override { return dimensions; }
    void setPlaceCursor() override { placeCursor = true; }
    void setNormalCursor() override { placeCursor = false; }

    struct Centre {
        double x, y, zoom;
    };
    std::vector<Centre> centred;
    std::pair<Position<double>, Position<double>> rectangle;
    int rectangles = 0;
    int clears = 0;
    std::vector<double> markers; // empty while hidden
    BoardDimensions dimensions{80.0, 40.0};
    bool placeCursor = false;
};

// A real circuit editor over fake painters, with the tab's resource controller recording every save.
class ModeStack : public ostrel_test::ProjectStack {
public:
    // The size, pads and other properties come from the real factory. Its result is dereferenced
    // without a check, so kind must be one the factory can create.
    DesignItem item(unsigned kind, const std::string& name, double x, double y) {
        DesignItem made = *circuitFactory.createItem(kind);
        made.attributes["Name"] = name;
        made.x = x;
        made.y = y;
        return made;
    }
    DesignItem resistor(const std::string& name, double x, double y) {
        return item(CircuitItemsSpec::Resistor, name, x, y);
    }

    // Loads the items as the tab loads its circuit: built, recorded once, nothing saved.
    void load(const std::vector<DesignItem>& items) {
        // Items are keyed by their Name: of two with the same name the later one replaces the
        // earlier, and an item without a name makes at() throw.
        auto circuit = std::make_shared<Circuit>();
        circuit->path = ResourcePath({"projects", "demo", "circuit", "main"}, "/demo/circuit/main.yml", "yml");
        for (const DesignItem& placed : items) {
            circuit->items[placed.attributes.at("Name")] = placed;
        }
        editor = std::make_unique<CircuitEditor>(circuit, controllers, graphics, circuitFactory, resources, assets);
        // The adapter is tied to one editor, so each load replaces both.
        adapter = std::make_unique<CircuitEditorAdapter>(editor.get());
        editor->updateDesign(circuit, false);
    }

    // Counts the loaded state too: 1 after load, 2 after the first commit.
    std::size_t undoSteps() { return editor->getHistory().entryCount(); }
    Position<double> at(const std::string& name) {
        WidgetBase* widget = graphics.getWidgetByName(name);
        // A missing widget gives a far-off point, so a position check fails instead of
        // dereferencing null.
        return widget ? Position<double>{widget->item.x, widget->item.y} : Position<double>{1e9, 1e9};
    }

    // The order of these members matters: graphics is built from the four above it, and the editor
    // and adapter, being last, are destroyed before the objects they were built from.
    RecordingBoard board;
    double gridStep = 1.0;
    ostrel_test::ManualAssetManager assets{8};
    ostrel_test::ScriptedAccessoryBuilder builder;
    FakeCircuitGraphics graphics{board, &gridStep, assets, builder, circuitFactory};
    RecordingResources resources;
    std::map<int, DesignEditorController*> controllers;
    std::unique_ptr<CircuitEditor> editor;
    std::unique_ptr<CircuitEditorAdapter> adapter;
};

} // namespace editor_test
