#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <map>
#include <stdexcept>
#include <string>

#include "compile/netlist/CircuitChecks.h"
#include "compile/netlist/NetlistFlattener.h"
#include "compile/netlist/WireNormaliser.h"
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

constexpr int kPerRow = 20;    // resistors per row of a level
constexpr int kLinkedRows = 5; // rows of a level that lead to its sub-sheet, and of a sub-sheet that lead out
constexpr double kRowPitch = 100.0;
constexpr double kRowEndX = kPerRow * 40.0; // where each row's last wire ends

std::string levelName(int level) {
    return "level" + std::to_string(level);
}

std::string linkPin(int k) {
    return "P" + std::to_string(k);
}

// One level of the hierarchy: rows of 20 resistors chained by two wires each, a ground symbol, row labels joined by
// name (ROW0 to ROW4, so rows 0, 5, 10, ... share a net), and, at the end of each of its first rows, a pin that the
// parent's sheet shows. Above the last level a sheet shows the next one, each of its pins wired to the end of a
// row further down, so every link merges a net of the parent with one of the child by position and by name.
Circuit makeLevel(int level, int levels, int parts, const ProjectSpec& spec, const CircuitItemFactory& factory) {
    Circuit circuit;
    for (int k = 0; k < parts; ++k) {
        const int row = k / kPerRow;
        const int column = k % kPerRow;
        const double x = column * 40.0;
        const double y = row * kRowPitch;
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
        for (int k = 0; k < kLinkedRows; ++k) {
            add(circuit, makeItem("HierarchicalPin", linkPin(k), kRowEndX, k * kRowPitch));
        }
    }
    if (level + 1 < levels) {
        DesignItem sheet = makeItem("HierarchicalSheet", "S" + std::to_string(level + 1), kRowEndX + 200, -300);
        sheet.attributes["HierarchicalSheet"] = levelName(level + 1);
        factory.updateItemSpec(sheet, spec); // its pins, from the sheet list, as flattening will give them
        if (sheet.spec.pads.size() != static_cast<std::size_t>(kLinkedRows)) {
            throw std::logic_error("the sheet shows the wrong pins");
        }
        // From the end of row kLinkedRows + k along, up to the pin's height, and across to the pin.
        for (int k = 0; k < kLinkedRows; ++k) {
            const Position<double> pin = boardPoint(sheet, sheet.spec.pads[k]);
            const double rowY = (kLinkedRows + k) * kRowPitch;
            const double turnX = kRowEndX + 20 + 10 * k;
            const std::string n = std::to_string(k);
            add(circuit, makeWire("WL" + n, kRowEndX, rowY, turnX, rowY));
            add(circuit, makeWire("WU" + n, turnX, rowY, turnX, pin.y));
            add(circuit, makeWire("WP" + n, turnX, pin.y, pin.x, pin.y));
        }
        add(circuit, sheet);
    }
    circuit.path = ResourcePath({"projects", "bench", "circuit", levelName(level)}, "/tmp", "yml");
    return circuit;
}

void BM_FlattenAndCheck(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::PEEK);
    const int levels = 5;
    const int partsPerLevel = 400; // 2,000 parts and about 4,000 wires in all
    const int rows = partsPerLevel / kPerRow;
    ProjectSpec spec;
    for (int level = 1; level < levels; ++level) {
        CircuitSheet& sheet = spec.sheets[levelName(level)];
        sheet.name = levelName(level);
        for (int k = 0; k < kLinkedRows; ++k) {
            sheet.leftPins.push_back(linkPin(k));
        }
    }
    const CircuitItemFactory factory(&catalogue());
    std::map<std::string, Circuit> circuits;
    for (int level = 0; level < levels; ++level) {
        circuits.emplace(levelName(level), makeLevel(level, levels, partsPerLevel, spec, factory));
    }
    // Each level alone: a net at the start of each row, shared by label among rows of one label (the ROW0 one holds
    // the ground), and one after each resistor. Ground nets join across levels by name, and each link joins two.
    const std::size_t perLevel = 5 + static_cast<std::size_t>(rows) * kPerRow;
    const std::size_t expectedNets = levels * perLevel - (levels - 1) - (levels - 1) * kLinkedRows;
    // Every row's last net holds one resistor pin; only those on a link also hold a hierarchical pin.
    const std::size_t expectedUnconnected =
        static_cast<std::size_t>(levels * rows) - 2 * static_cast<std::size_t>((levels - 1) * kLinkedRows);
    std::size_t nets = 0;
    for (auto _ : state) {
        Circuit top = circuits.at(levelName(0));
        std::map<std::string, ostrel_algo::IntermediateNetlist> solved;
        const ostrel_algo::IntermediateNetlist netlist =
            ostrel_algo::_getHierarchicalNetlist(top, circuits, spec, solved);
        const std::vector<ostrel_algo::CircuitMessage> messages = ostrel_algo::checkCircuit(netlist);
        benchmark::DoNotOptimize(messages.data());
        nets = netlist.nets.size();
        if (nets != expectedNets || messages.size() != expectedUnconnected) {
            state.SkipWithError(
                ("wrong netlist: " + std::to_string(nets) + " nets, " + std::to_string(messages.size()) + " messages")
                    .c_str());
            break;
        }
    }
    state.counters["nets"] = static_cast<double>(nets);
    state.SetItemsProcessed(state.iterations() * levels * partsPerLevel);
}
BENCHMARK(BM_FlattenAndCheck)->Unit(benchmark::kMillisecond);

// A grid of resistors, 100 to a row, with as many wires as resistors: most join neighbours, some overlap and merge,
// and long vertical wires run over pins and get cut there. `wires` is a multiple of 100 from 1,000.
constexpr int kGridColumns = 100;
constexpr int kGridVerticals = 10; // one every 10 columns

Circuit makeWiredGrid(int wireCount) {
    Circuit circuit;
    const int rows = wireCount / kGridColumns;
    const int columns = kGridColumns;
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
    for (int c = 0; c < columns && wires < wireCount; c += columns / kGridVerticals) {
        add(circuit, makeWire("Wire" + std::to_string(++wires), c * 40.0, 0, c * 40.0, (rows - 1) * 40.0));
    }
    for (int k = 0; wires < wireCount; ++k) {
        const double x = (k % (columns - 1)) * 40.0;
        const double y = (k / (columns - 1)) * 40.0;
        add(circuit, makeWire("Wire" + std::to_string(++wires), x + 24, y, x + 36, y)); // inside another wire
    }
    return circuit;
}

// The items a normalised grid holds: its resistors, the wires between neighbours (those inside them are gone) and
// the vertical wires cut at every row's pin.
std::size_t normalisedGridItems(int wireCount) {
    const std::size_t rows = static_cast<std::size_t>(wireCount / kGridColumns);
    return rows * kGridColumns + rows * (kGridColumns - 1) + kGridVerticals * (rows - 1);
}

// Every wire of a normalised grid is its own item: none lost, none left whole where a pin cuts it.
bool checkNormalisedGrid(benchmark::State& state, const Circuit& circuit, int wireCount) {
    if (circuit.items.size() == normalisedGridItems(wireCount)) {
        return true;
    }
    state.SkipWithError(("wrong result: " + std::to_string(circuit.items.size()) + " items").c_str());
    return false;
}

// A first normalisation: the sheet as drawn, far from normal form.
void BM_NormaliseWires(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::PEEK);
    const int wireCount = static_cast<int>(state.range(0));
    const Circuit grid = makeWiredGrid(wireCount);
    CircuitItemFactory factory(&catalogue());
    Circuit circuit;
    for (auto _ : state) {
        state.PauseTiming();
        circuit = grid; // the previous result is freed here, outside the timing
        state.ResumeTiming();
        ostrel_algo::simplifyCircuit(circuit, factory);
        if (!checkNormalisedGrid(state, circuit, wireCount)) {
            break;
        }
    }
    state.counters["items_after"] = static_cast<double>(circuit.items.size());
    state.SetItemsProcessed(state.iterations() * wireCount);
}
BENCHMARK(BM_NormaliseWires)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// After an edit the sheet is mostly in normal form already: each call still rebuilds every wire item.
void BM_RenormaliseWires(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::PEEK);
    const int wireCount = static_cast<int>(state.range(0));
    Circuit circuit = makeWiredGrid(wireCount);
    CircuitItemFactory factory(&catalogue());
    ostrel_algo::simplifyCircuit(circuit, factory);
    for (auto _ : state) {
        ostrel_algo::simplifyCircuit(circuit, factory);
        if (!checkNormalisedGrid(state, circuit, wireCount)) {
            break;
        }
    }
    state.counters["items"] = static_cast<double>(circuit.items.size());
    state.SetItemsProcessed(state.iterations() * wireCount);
}
BENCHMARK(BM_RenormaliseWires)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The core alone, on the same grid's wires and pins.
void BM_NormaliserCore(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::PEEK);
    const int wireCount = static_cast<int>(state.range(0));
    const Circuit grid = makeWiredGrid(wireCount);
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
    const std::size_t expectedWires = normalisedGridItems(wireCount) - grid.items.size() + wireCount;
    for (auto _ : state) {
        ostrel_algo::Wiring result = ostrel_algo::simplifyCircuit(wiring);
        if (result.wires.size() != expectedWires) {
            state.SkipWithError(("wrong result: " + std::to_string(result.wires.size()) + " wires").c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * wireCount);
}
BENCHMARK(BM_NormaliserCore)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
