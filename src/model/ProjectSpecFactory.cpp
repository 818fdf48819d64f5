#include "model/ProjectSpecFactory.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

#include "core/Logger.h"
#include "model/AlgoConfig.h"

namespace {

const char* const HIERARCHICAL_PIN = "HierarchicalPin";

// The port an item names in its "Port" attribute, when it lies in [0, count); -1 otherwise. The number is
// truncated toward zero, so 2.9 is port 2.
int portOf(const DesignItem& item, int count) {
    const double value = ostrel_algo::getDoubleConfig(item.attributes, "Port", -1.0);
    // Checked before the conversion: a NaN or a huge number has no int.
    if (!(value > -1.0 && value < static_cast<double>(count))) {
        return -1;
    }
    return static_cast<int>(value);
}

std::string nameOf(const DesignItem& item) {
    const auto found = item.attributes.find("Name");
    return found == item.attributes.end() ? std::string() : found->second;
}

bool holdsHierarchicalPin(const Circuit& circuit) {
    return std::any_of(circuit.items.begin(), circuit.items.end(),
                       [](const auto& entry) { return entry.second.spec.typeName == HIERARCHICAL_PIN; });
}

// The items in the order of their keys, so that the item that decides a port used twice is always the same one.
std::vector<const DesignItem*> itemsByName(const Circuit& circuit) {
    std::vector<std::pair<const std::string*, const DesignItem*>> keyed;
    keyed.reserve(circuit.items.size());
    for (const auto& [key, item] : circuit.items) {
        keyed.emplace_back(&key, &item);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    std::vector<const DesignItem*> items;
    items.reserve(keyed.size());
    for (const auto& entry : keyed) {
        items.push_back(entry.second);
    }
    return items;
}

// A coordinate as a sort key: a NaN read from a damaged file sorts after every number instead of breaking the order.
double sortKey(double coordinate) {
    return std::isnan(coordinate) ? std::numeric_limits<double>::infinity() : coordinate;
}

void orderPins(std::vector<ProjectSpecFactory::HierarchicalPinPreProcessor>& pins) {
    std::sort(pins.begin(), pins.end(), [](const auto& a, const auto& b) {
        return std::make_tuple(sortKey(a.y), sortKey(a.x), std::cref(a.name)) <
               std::make_tuple(sortKey(b.y), sortKey(b.x), std::cref(b.name));
    });
}

} // namespace

ProjectSpec ProjectSpecFactory::build(const std::string& projectName, const std::string& projectUrl,
                                      std::vector<Circuit> circuits, const ProjectInterface* interface) const {
    ProjectSpec spec;
    if (interface != nullptr) {
        spec.interface = *interface;
    }
    spec.projectUrl = projectUrl;
    spec.projectName = projectName;

    std::vector<Circuit*> byName;
    byName.reserve(circuits.size());
    for (Circuit& circuit : circuits) {
        byName.push_back(&circuit);
    }
    std::stable_sort(byName.begin(), byName.end(),
                     [](const Circuit* a, const Circuit* b) { return a->path.getName() < b->path.getName(); });

    spec.topSheet = findTopSheet({byName.begin(), byName.end()});
    initialisePorts(spec);
    for (Circuit* circuit : byName) {
        addCircuit(spec, std::move(*circuit));
    }
    return spec;
}

void ProjectSpecFactory::initialisePorts(ProjectSpec& spec) const {
    spec.digitalPortStates.assign(DIGITAL_PORT_COUNT, 0);
    spec.analogInputsUsed.assign(ANALOG_INPUT_COUNT, false);
    spec.analogOutputsUsed.assign(ANALOG_OUTPUT_COUNT, false);
    spec.digitalPortCount = DIGITAL_PORT_COUNT;
    spec.analogOutputCount = ANALOG_OUTPUT_COUNT;
    spec.analogInputCount = ANALOG_INPUT_COUNT;
}

std::string ProjectSpecFactory::findTopSheet(const std::vector<const Circuit*>& circuitsByName) const {
    for (const Circuit* circuit : circuitsByName) {
        if (!holdsHierarchicalPin(*circuit)) {
            return circuit->path.getName();
        }
    }
    return {};
}

void ProjectSpecFactory::addCircuit(ProjectSpec& spec, Circuit circuit) const {
    const std::string name = circuit.path.getName();

    CircuitSheet sheet;
    sheet.name = name;
    std::vector<HierarchicalPinPreProcessor> leftPins;
    std::vector<HierarchicalPinPreProcessor> rightPins;
    for (const DesignItem* item : itemsByName(circuit)) {
        const std::string& type = item->spec.typeName;
        sheet.itemNames.insert(nameOf(*item));
        if (type == "DigitalInput" || type == "DigitalOutput") {
            const int port = portOf(*item, DIGITAL_PORT_COUNT);
            if (port >= 0 && static_cast<std::size_t>(port) < spec.digitalPortStates.size()) {
                spec.digitalPortStates[port] = type == "DigitalInput" ? 2 : 1;
            }
        } else if (type == "AnalogInput") {
            const int port = portOf(*item, ANALOG_INPUT_COUNT);
            if (port >= 0 && static_cast<std::size_t>(port) < spec.analogInputsUsed.size()) {
                spec.analogInputsUsed[port] = true;
            }
        } else if (type == "AnalogOutput") {
            const int port = portOf(*item, ANALOG_OUTPUT_COUNT);
            if (port >= 0 && static_cast<std::size_t>(port) < spec.analogOutputsUsed.size()) {
                spec.analogOutputsUsed[port] = true;
            }
        } else if (type == HIERARCHICAL_PIN) {
            HierarchicalPinPreProcessor pin{nameOf(*item), item->x, item->y};
            const bool facesRight = item->orientation.real() == 1.0 && item->orientation.imag() == 0.0;
            (facesRight ? leftPins : rightPins).push_back(std::move(pin));
        }
    }
    sortPins(sheet, leftPins, rightPins);
    spec.sheets.insert_or_assign(name, std::move(sheet));
    spec.circuits.insert_or_assign(name, std::move(circuit));
}

void ProjectSpecFactory::sortPins(CircuitSheet& sheet, std::vector<HierarchicalPinPreProcessor>& leftPins,
                                  std::vector<HierarchicalPinPreProcessor>& rightPins) const {
    orderPins(leftPins);
    ostrel::log << ostrel::DEBUG << "pins_left size: " << leftPins.size() << std::endl;
    for (const HierarchicalPinPreProcessor& pin : leftPins) {
        ostrel::log << ostrel::DEBUG << "pin name: " << pin.name << std::endl;
        sheet.leftPins.push_back(pin.name);
    }
    orderPins(rightPins);
    ostrel::log << ostrel::DEBUG << "pins_right size: " << rightPins.size() << std::endl;
    for (const HierarchicalPinPreProcessor& pin : rightPins) {
        ostrel::log << ostrel::DEBUG << "pin name: " << pin.name << std::endl;
        sheet.rightPins.push_back(pin.name);
    }
}
