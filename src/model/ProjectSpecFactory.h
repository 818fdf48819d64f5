#pragma once

#include <string>
#include <vector>

#include "model/ProjectSpec.h"
#include "model/resources/Circuit.h"
#include "model/resources/ProjectInterface.h"

// Assembles a project's spec from circuits and an interface description that have already been read. Holds
// nothing between calls. Everything is visited in name order (circuits by name, items by name), so the same files
// always give the same spec: the same top sheet, the same pin order and the same port states.
class ProjectSpecFactory {
public:
    // The unit's ports.
    static constexpr int DIGITAL_PORT_COUNT = 40;
    static constexpr int ANALOG_OUTPUT_COUNT = 32;
    static constexpr int ANALOG_INPUT_COUNT = 8;

    // One collected sheet pin and where it sits on its sheet. A placed sheet shows its pins along its sides in list
    // order, so pins are ordered top to bottom by `y`, then left to right by `x`, then by name.
    struct HierarchicalPinPreProcessor {
        std::string name;
        double x = 0.0;
        double y = 0.0;
    };

    virtual ~ProjectSpecFactory() = default;

    // The spec of a project from its circuits (each named by its path) and the interface description of
    // its last build (null when there is none).
    ProjectSpec build(const std::string& projectName, const std::string& projectUrl, std::vector<Circuit> circuits,
                      const ProjectInterface* interface) const;

    // The unit's port counts, every port free.
    void initialisePorts(ProjectSpec& spec) const;
    // The first circuit by name that holds no hierarchical pin; empty when every circuit holds one or there is none.
    std::string findTopSheet(const std::vector<const Circuit*>& circuitsByName) const;
    // Stores the circuit and its sheet under the circuit's name and marks the ports its items use.
    void addCircuit(ProjectSpec& spec, Circuit circuit) const;
    // Orders both pin lists and appends their names to the sheet's sides.
    void sortPins(CircuitSheet& sheet, std::vector<HierarchicalPinPreProcessor>& leftPins,
                  std::vector<HierarchicalPinPreProcessor>& rightPins) const;
};
