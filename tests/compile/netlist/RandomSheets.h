#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compile/CircuitFixture.h"
#include "compile/netlist/WireNormaliser.h"
#include "model/items/ItemOrientation.h"

// Sheets drawn at random on a small grid, so that wires overlap, continue each other, meet in T-junctions and
// crosses, run over pins, repeat one another and run backwards; some reuse names of other items or of numbered
// wires, and a few are keyed apart from their names. Only the engine's raw output is used, so a seed gives the same
// sheets everywhere.
namespace random_sheets {

class Draw {
public:
    explicit Draw(std::uint32_t seed) : engine_(seed) {}
    int below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }

private:
    std::mt19937 engine_;
};

inline Circuit sheet(Draw& draw, int wires, int span) {
    using namespace circuit_fixture;
    Circuit circuit;
    const std::complex<double> turns[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 0; i < wires; ++i) {
        const double fixed = draw.below(span) * 10.0;
        const double a = draw.below(span) * 10.0;
        const double b = draw.below(span) * 10.0;
        std::string name =
            draw.below(3) == 0 ? "Wire" + std::to_string(1 + draw.below(wires + 2)) : "N" + std::to_string(i);
        if (circuit.items.count(name) != 0) {
            name = "N" + std::to_string(i);
        }
        DesignItem made = draw.below(2) == 0 ? wire(name, a, fixed, b, fixed) : wire(name, fixed, a, fixed, b);
        if (draw.below(15) == 0) {
            circuit.items.emplace("K" + std::to_string(i), std::move(made)); // keyed apart from its name
        } else {
            add(circuit, std::move(made));
        }
    }
    for (int i = draw.below(wires / 2 + 2); i > 0; --i) {
        const std::string name =
            draw.below(6) == 0 ? "Wire" + std::to_string(1 + draw.below(wires + 2)) : "R" + std::to_string(i);
        if (circuit.items.count(name) == 0) {
            // One draw a statement: the order of the draws is the sheet, and within one expression or one call's
            // arguments it would be the compiler's choice. This is the order the recorded sheets were drawn in.
            const std::complex<double> turn = turns[draw.below(4)];
            const double y = draw.below(span) * 10.0;
            double x = draw.below(span) * 10.0;
            x += 10.0 * draw.below(2);
            add(circuit, item("Resistor", name, x, y, turn));
        }
    }
    return circuit;
}

// A wiring for the core alone, with ends and pins of every kind and wires flagged either way.
inline ostrel_algo::Wiring wiring(Draw& draw, int wires, int span) {
    ostrel_algo::Wiring made;
    for (int i = 0; i < wires; ++i) {
        const Position<double> a{double(draw.below(span)), double(draw.below(span))};
        Position<double> b{double(draw.below(span)), double(draw.below(span))};
        if (draw.below(2) == 0) {
            b.x = a.x;
        } else if (draw.below(4) != 0) {
            b.y = a.y;
        }
        const std::string name = draw.below(5) == 0 ? std::string() : std::string(1, char('a' + draw.below(6)));
        made.wires.insert({{a, draw.below(3)}, {b, draw.below(3)}, name, draw.below(2) == 0});
    }
    for (int i = draw.below(6); i > 0; --i) {
        made.pads.insert({{double(draw.below(span)), double(draw.below(span))}, draw.below(3)});
    }
    return made;
}

// The wire items of a sheet, one line each in key order: key, name, both pins, length. Then the other items' count.
inline std::string describe(const Circuit& circuit) {
    std::vector<std::string> lines;
    std::size_t others = 0;
    for (const auto& [key, item] : circuit.items) {
        if (item.spec.typeName != "Wire") {
            ++others;
            continue;
        }
        std::ostringstream line;
        line << key << " " << item.attributes.at("Name");
        for (const DesignItemPad& pad : item.spec.pads) {
            const Position<double> at = boardPoint(item, pad);
            line << " (" << at.x << "," << at.y << ")";
        }
        line << " " << item.attributes.at("length");
        lines.push_back(line.str());
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text + "others " + std::to_string(others) + "\n";
}

inline std::string describe(const ostrel_algo::Wiring& wiring) {
    std::ostringstream text;
    for (const ostrel_algo::Wire& wire : wiring.wires) {
        text << (wire.vertical ? "v " : "h ") << "(" << wire.start.pos.x << "," << wire.start.pos.y << ")"
             << wire.start.type << " (" << wire.end.pos.x << "," << wire.end.pos.y << ")" << wire.end.type << " '"
             << wire.name << "'\n";
    }
    for (const ostrel_algo::Pad& pad : wiring.pads) {
        text << "pad (" << pad.pos.x << "," << pad.pos.y << ")" << pad.type << "\n";
    }
    return text.str();
}

// The cases of the golden file: sheets of a few to some dozens of wires, on grids from tight to loose.
constexpr int kSheets = 60;
constexpr int kWirings = 40;

inline int sheetWires(int k) {
    return 3 + (k * 7) % 40;
}

inline int sheetSpan(int k) {
    return 3 + (k * 5) % 8;
}

} // namespace random_sheets
