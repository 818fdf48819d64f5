#include "model/factories/CircuitItemFactory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "core/SystemErrorText.h"
#include "core/files/PathText.h"
#include "model/AlgoConfig.h"
#include "model/files/designs/ItemPositions.h"
#include "model/sources/BlockSourceReading.h"

namespace {

// Sizes in design units.
constexpr double kBlockWidth = 64.0;
constexpr double kRowHeight = 32.0; // a box with at most one pin per side
constexpr double kPinPitch = 10.0;  // between neighbouring pins of one side
constexpr double kWireHeight = 0.5;
constexpr double kDefaultWireLength = 1.0;

// The simulator drives a Verilog module's last six ports itself; they must carry these names and get no pins.
struct ReservedPort {
    const char* name;
    const char* message;
};
constexpr std::array<ReservedPort, 6> kReservedPorts{{
    {"clk", "Missing clk signal"},
    {"prop", "Missing clk signal"},
    {"phy_clk", "Missing clk signal"},
    {"phy_update", "Missing clk2 signal"},
    {"dt", "Missing update signal"},
    {"reset", "Missing reset signal"},
}};

// The height of a box with `rows` pins on its fuller side, and the y of its first row.
double heightForRows(std::size_t rows) {
    return kRowHeight + static_cast<double>(rows - 1) * kPinPitch;
}
double firstRowY(std::size_t rows) {
    return -static_cast<double>(rows - 1) * kPinPitch / 2;
}

// Puts a block's ports on its sides, inputs on the left and outputs on the right, each side from the first row down.
class PortPlacer {
public:
    PortPlacer(DesignItemSpec& spec, double y0) : spec(spec), y0(y0) {}

    void place(const ostrel::Port& port) {
        if (port.width != 1 && port.width != 32) {
            throw std::runtime_error("Ports must be 1 or 32 bit: " + port.name);
        }
        const bool oneBit = port.width == 1;
        if (port.direction == "input") {
            spec.pads.push_back(
                {-spec.width / 2, rowY(inputs++), oneBit ? PIN_DIGITAL_INPUT : PIN_INPUT_32, port.name});
        } else if (port.direction == "output") {
            spec.pads.push_back({spec.width / 2, rowY(outputs++), oneBit ? PIN_DIGITAL_OUTPUT : PIN_ANALOG, port.name});
        } else {
            throw std::runtime_error("Unsupported port direction: " + port.name);
        }
    }

private:
    double rowY(std::size_t k) const { return y0 + kPinPitch * static_cast<double>(k); }

    DesignItemSpec& spec;
    double y0;
    std::size_t inputs = 0;
    std::size_t outputs = 0;
};

// Why a port's width was not read, for the block's message: a pin of a guessed width would be wired wrongly, so the
// block gets no pins until its source says the width plainly.
std::string widthNotRead(const std::string& port, const std::vector<ostrel::PortWarning>& warnings) {
    const auto warning = std::find_if(warnings.begin(), warnings.end(),
                                      [&](const ostrel::PortWarning& each) { return each.port == port; });
    return "Width of " + port + " not read: " + (warning != warnings.end() ? warning->text : "unknown");
}

// A reader's problems as the block's message: the first, and how many more there are. The ports the reader gives
// beside them may be missing some, or belong to no module at all, so none become pins.
void refuseOnProblems(const std::vector<std::string>& problems) {
    if (!problems.empty()) {
        throw std::runtime_error(
            problems.front() +
            (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more problems)" : ""));
    }
}

// What a block shows when its pins cannot be derived: a bare box and the reason. The lines stay as they were.
void failBlock(DesignItem& item, const char* message) {
    item.spec.width = kBlockWidth;
    item.spec.height = kRowHeight;
    item.spec.pads.clear();
    item.spec.texts.clear();
    item.error = message;
}

void updateWireSpec(DesignItem& item) {
    double length = ostrel_algo::getDoubleConfig(item.attributes, "length", kDefaultWireLength);
    // "nan", "inf" and lengths that reach beyond the board read as numbers, but give no geometry the board or the
    // netlist could use.
    if (!ostrel::onBoard(length)) {
        length = kDefaultWireLength;
    }
    DesignItemSpec& spec = item.spec;
    spec.width = length;
    spec.height = kWireHeight;
    spec.pads = {{-length / 2, 0.0, PIN_WIRE_END, ""}, {length / 2, 0.0, PIN_WIRE_END, ""}};
    spec.lines = {{-length / 2, 0.0, length / 2, 0.0}};
}

void updateSheetSpec(DesignItem& item, const ProjectSpec& project) {
    DesignItemSpec& spec = item.spec;
    spec.lines.clear();
    spec.pads.clear();
    const auto sheet = project.sheets.find(item.attributes["HierarchicalSheet"]);
    if (sheet == project.sheets.end()) {
        spec.height = kRowHeight;
        return;
    }
    const std::size_t rows = std::max(sheet->second.leftPins.size(), sheet->second.rightPins.size());
    if (rows == 0) {
        return;
    }
    spec.height = heightForRows(rows);
    const double y0 = firstRowY(rows);
    for (std::size_t i = 0; i < sheet->second.leftPins.size(); ++i) {
        spec.pads.push_back(
            {-spec.width / 2, y0 + kPinPitch * static_cast<double>(i), PIN_CONNECTION, sheet->second.leftPins[i]});
    }
    for (std::size_t i = 0; i < sheet->second.rightPins.size(); ++i) {
        spec.pads.push_back(
            {spec.width / 2, y0 + kPinPitch * static_cast<double>(i), PIN_CONNECTION, sheet->second.rightPins[i]});
    }
}

// A Verilog block's pins: its ports but the last six, which must be the simulator's own.
void placeVerilogPorts(DesignItemSpec& spec, const ostrel::BlockSourceReading& reading) {
    if (reading.inouts != 0) {
        throw std::runtime_error("Inouts are not allowed");
    }
    const std::size_t freeInputs = reading.inputs > kReservedPorts.size() ? reading.inputs - kReservedPorts.size() : 0;
    const std::size_t rows = std::max({freeInputs, reading.outputs, std::size_t{1}});
    spec.width = kBlockWidth;
    spec.height = heightForRows(rows);
    spec.pads.clear();
    spec.lines.clear();

    const std::vector<ostrel::Port>& ports = reading.ports;
    if (ports.size() < kReservedPorts.size()) {
        throw std::runtime_error("Not enough ports");
    }
    const std::size_t firstReserved = ports.size() - kReservedPorts.size();
    for (std::size_t i = 0; i < kReservedPorts.size(); ++i) {
        if (ports[firstReserved + i].name != kReservedPorts[i].name) {
            throw std::runtime_error(kReservedPorts[i].message);
        }
    }
    PortPlacer placer(spec, firstRowY(rows));
    for (std::size_t i = 0; i < firstReserved; ++i) {
        if (ports[i].width == 0) {
            throw std::runtime_error(widthNotRead(ports[i].name, reading.warnings));
        }
        placer.place(ports[i]);
    }
}

// A C block's pins: every port of its enumerations.
void placeCPorts(DesignItemSpec& spec, const ostrel::BlockSourceReading& reading) {
    const std::size_t rows = std::max(reading.inputs, reading.outputs);
    spec.width = kBlockWidth;
    spec.height = rows == 0 ? kRowHeight : heightForRows(rows);
    spec.pads.clear();
    spec.lines.clear();
    PortPlacer placer(spec, rows == 0 ? 0.0 : firstRowY(rows));
    spec.pads.reserve(reading.ports.size());
    for (const ostrel::Port& port : reading.ports) {
        placer.place(port);
    }
}

} // namespace

std::unique_ptr<DesignItem> CircuitItemFactory::createItem(unsigned int index) {
    return itemOf(index < catalogue->specs.size() ? &catalogue->specs[index] : nullptr);
}

std::unique_ptr<DesignItem> CircuitItemFactory::createItem(std::string typeName) {
    return itemOf(catalogue->findSpec(typeName));
}

void CircuitItemFactory::updateItemSpec(DesignItem& item, const ProjectSpec& project) const {
    const std::string& typeName = item.spec.typeName;
    if (typeName == "Wire") {
        updateWireSpec(item);
    } else if (typeName == "Label" || typeName == "HierarchicalPin") {
        item.spec.lines.clear();
    } else if (typeName == "HierarchicalSheet") {
        updateSheetSpec(item, project);
    } else if (typeName == "Block") {
        updateBlockSpec(item, project);
    } else if (typeName == "CBlock") {
        updateCBlockSpec(item, project);
    }
}

void CircuitItemFactory::updateBlockSpec(DesignItem& item, const ProjectSpec& project) const {
    applyBlockReading(item, ostrel::readBlockSourcePorts(ostrel::BlockLanguage::Verilog, blockSourcePath(item, project),
                                                         project.projectUrl));
}

void CircuitItemFactory::updateCBlockSpec(DesignItem& item, const ProjectSpec& project) const {
    applyBlockReading(item, ostrel::readBlockSourcePorts(ostrel::BlockLanguage::C, blockSourcePath(item, project),
                                                         project.projectUrl));
}

std::optional<ostrel::BlockLanguage> CircuitItemFactory::blockLanguage(const DesignItem& item) {
    if (item.spec.typeName == "Block") {
        return ostrel::BlockLanguage::Verilog;
    }
    if (item.spec.typeName == "CBlock") {
        return ostrel::BlockLanguage::C;
    }
    return std::nullopt;
}

std::string CircuitItemFactory::blockSourcePath(DesignItem& item, const ProjectSpec& project) const {
    return ostrel::path_text::resolveFromProject(item.attributes["FileName"], project.projectUrl);
}

void CircuitItemFactory::showBareBlock(DesignItem& item, const std::string& message) const {
    failBlock(item, message.c_str());
}

void CircuitItemFactory::applyBlockReading(DesignItem& item, const ostrel::BlockSourceReading& reading) const {
    const std::optional<ostrel::BlockLanguage> language = blockLanguage(item);
    if (!language) {
        return;
    }
    item.error.clear();
    if (reading.failure) {
        failBlock(item, reading.failure->c_str());
        return;
    }
    try {
        refuseOnProblems(reading.problems);
        if (*language == ostrel::BlockLanguage::Verilog) {
            placeVerilogPorts(item.spec, reading);
        } else {
            placeCPorts(item.spec, reading);
        }
    } catch (const std::exception& e) {
        failBlock(item, ostrel::system_error_text::textOf(e).c_str());
    }
}
