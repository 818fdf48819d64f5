#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <map>
#include <string>

#include "compile/CircuitChecks.h"
#include "compile/NetlistFlattener.h"
#include "compile/WireNormaliser.h"
#include "core/FileSystemInterface.h"
#include "core/Logger.h"
#include "model/AlgoConfig.h"
#include "model/ProjectSpec.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/items/ItemOrientation.h"
#include "model/resources/Circuit.h"

// Flattening runs before every build and in the editor's verify mode; the normaliser runs after every edit. Both
// must stay fast on large sheets.

namespace {

const CircuitItemsSpec& catalogue() {
    static const CircuitItemsSpec instance;
    return instance;
}

void refreshWire(DesignItem& item) {
    if (item.spec.typeName != "Wire") {
        return;
    }
    const double length = ostrel_algo::getDoubleConfig(item.attributes, "length", 1.0);
    item.spec.pads = {{-length / 2, 0, PIN_WIRE_END, ""}, {length / 2, 0, PIN_WIRE_END, ""}};
}

DesignItem makeItem(const std::string& type, const std::string& name, double x, double y) {
    DesignItem item;
    item.spec = *catalogue().findSpec(type);
    for (const ItemFieldSpec& field : item.spec.fieldSpecs) {
        item.attributes[field.key] = field.defaultValue;
    }
    item.attributes["Name"] = name;
    item.x = x;
    item.y = y;
    return item;
}

// An axis-parallel wire from (x1, y1) to (x2, y2).
DesignItem makeWire(const std::string& name, double x1, double y1, double x2, double y2) {
    const double length = std::abs(x2 - x1) + std::abs(y2 - y1);
    DesignItem item = makeItem("Wire", name, (x1 + x2) / 2, (y1 + y2) / 2);
    item.orientation = {(x2 - x1) / length, (y2 - y1) / length};
    item.attributes["length"] = std::to_string(length);
    refreshWire(item);
    return item;
}

void add(Circuit& circuit, DesignItem item) {
    const std::string key = item.attributes.at("Name");
    circuit.items.emplace(key, std::move(item));
}

// One level of the hierarchy: rows of 20 resistors chained by two wires each, a ground symbol, row labels joined by
// name, the pin that the parent's sheet shows, and a sheet showing the next level.
Circuit makeLevel(int level, int levels, int parts) {
    Circuit circuit;
    const int perRow = 20;
    for (int k = 0; k < parts; ++k) {
        const int row = k / perRow;
        const int column = k % perRow;
        const double x = column * 40.0;
        const double y = row * 100.0;
        const std::string n = std::to_string(k);
        add(circuit, makeItem("Resistor", "R" + n, x + 10, y)); // pins at x and x + 20
        add(circuit, makeWire("WA" + n, x + 20, y, x + 30, y));
        add(circuit, makeWire("WB" + n, x + 30, y, x + 40, y));
        if (column == 0) {
            DesignItem label = makeItem("Label", "L" + n, x, y);
            label.attributes["Net"] = "ROW" + std::to_string(row % 5);
            add(circuit, label);
        }
    }
    add(circuit, makeItem("Ground", "G1", 0, 5)); // its pin at (0, 0)
    if (level > 0) {
        add(circuit, makeItem("HierarchicalPin", "IN", perRow * 40.0, 0));
    }
    if (level + 1 < levels) {
        DesignItem sheet = makeItem("HierarchicalSheet", "S" + std::to_string(level + 1), -200, -200);
        sheet.attributes["HierarchicalSheet"] = "level" + std::to_string(level + 1);
        sheet.spec.pads = {{-32, 0, PIN_CONNECTION, "IN"}};
        add(circuit, sheet);
        add(circuit, makeWire("WS", -232, -200, -232, 0));
    }
    circuit.path = ResourcePath({"projects", "bench", "circuit", "level" + std::to_string(level)}, "/tmp", "yml");
    return circuit;
}

void BM_FlattenAndCheck(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::PEEK);
    const int levels = 5;
    const int partsPerLevel = 400; // 2,000 parts and 4,000 wires in all
    std::map<std::string, Circuit> circuits;
    for (int level = 0; level < levels; ++level) {
        circuits.emplace("level" + std::to_string(level), makeLevel(level, levels, partsPerLevel));
    }
    const ProjectSpec spec;
    std::size_t nets = 0;
    for (auto _ : state) {
        Circuit top = circuits.at("level0");
        std::map<std::string, ostrel_algo::IntermediateNetlist> solved;
        const ostrel_algo::IntermediateNetlist netlist =
            ostrel_algo::_getHierarchicalNetlist(top, circuits, spec, solved);
        const std::vector<ostrel_algo::CircuitMessage> messages = ostrel_algo::checkCircuit(netlist);
        benchmark::DoNotOptimize(messages.data());
        nets = netlist.nets.size();
    }
    state.counters["nets"] = static_cast<double>(nets);
    state.SetItemsProcessed(state.iterations() * levels * partsPerLevel);
}
BENCHMARK(BM_FlattenAndCheck)->Unit(benchmark::kMillisecond);

// A grid of 5,000 resistors (10,000 pins) with 5,000 wires: most join neighbours, some overlap and merge, and long
// vertical wires run over pins and get cut there.
Circuit makeWiredGrid() {
    Circuit circuit;
    const int rows = 50;
    const int columns = 100;
    int wires = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const double x = c * 40.0;
            const double y = r * 40.0;
            add(circuit, makeItem("Resistor", "R" + std::to_string(r * columns + c), x + 10, y));
            if (c + 1 < columns) {
                add(circuit, makeWire("Wire" + std::to_string(++wires), x + 20, y, x + 40, y));
            }
        }
    }
    for (int c = 0; c < columns && wires < 5000; c += 10) {
        add(circuit, makeWire("Wire" + std::to_string(++wires), c * 40.0, 0, c * 40.0, (rows - 1) * 40.0));
    }
    for (int k = 0; wires < 5000; ++k) {
        const double x = (k % (columns - 1)) * 40.0;
        const double y = (k / (columns - 1)) * 40.0;
        add(circuit, makeWire("Wire" + std::to_string(++wires), x + 24, y, x + 36, y)); // inside another wire
    }
    return circuit;
}

void BM_NormaliseWires(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::PEEK);
    const Circuit grid = makeWiredGrid();
    const FileSystemInterface fileSystem;
    CircuitItemFactory factory(&catalogue(), &fileSystem);
    std::size_t after = 0;
    Circuit circuit;
    for (auto _ : state) {
        state.PauseTiming();
        circuit = grid; // the previous result is freed here, outside the timing
        state.ResumeTiming();
        ostrel_algo::simplifyCircuit(circuit, factory);
        after = circuit.items.size();
    }
    state.counters["items_after"] = static_cast<double>(after);
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_NormaliseWires)->Unit(benchmark::kMillisecond);

// After an edit the sheet is mostly in normal form already: each call still rebuilds every wire item.
void BM_RenormaliseWires(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::PEEK);
    Circuit circuit = makeWiredGrid();
    const FileSystemInterface fileSystem;
    CircuitItemFactory factory(&catalogue(), &fileSystem);
    ostrel_algo::simplifyCircuit(circuit, factory);
    for (auto _ : state) {
        ostrel_algo::simplifyCircuit(circuit, factory);
    }
    state.counters["items"] = static_cast<double>(circuit.items.size());
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_RenormaliseWires)->Unit(benchmark::kMillisecond);

// The core alone, on the same grid's wires and pins.
void BM_NormaliserCore(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::PEEK);
    const Circuit grid = makeWiredGrid();
    ostrel_algo::Wiring wiring;
    for (const auto& [key, item] : grid.items) {
        if (item.spec.typeName != "Wire") {
            for (const DesignItemPad& pad : item.spec.pads) {
                wiring.pads.insert({boardPoint(item, pad), ostrel_algo::Pad::NODE});
            }
            continue;
        }
        Position<double> a = boardPoint(item, item.spec.pads[0]);
        Position<double> b = boardPoint(item, item.spec.pads[1]);
        if (b < a) {
            std::swap(a, b);
        }
        const bool vertical = a.x == b.x;
        const int type = vertical ? ostrel_algo::Pad::VERTICAL_END : ostrel_algo::Pad::HORIZONTAL_END;
        wiring.wires.insert({{a, type}, {b, type}, key, vertical});
    }
    for (auto _ : state) {
        ostrel_algo::Wiring result = ostrel_algo::simplifyCircuit(wiring);
        benchmark::DoNotOptimize(result.wires.size());
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_NormaliserCore)->Unit(benchmark::kMillisecond);

} // namespace
