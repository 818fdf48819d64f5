#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/ProjectSpec.h"
#include "model/resources/Circuit.h"
#include "model/resources/ProjectInterface.h"

// What one circuit adds to its project's spec, worked out from the circuit alone: it stays right for as long as the
// circuit does, so a spec can be assembled from parts kept since earlier builds. Shared read-only once made.
struct CircuitSpecPart {
    // A port one item of the circuit uses.
    struct PortUse {
        enum class Kind { Digital, AnalogInput, AnalogOutput };
        Kind kind = Kind::Digital;
        int port = 0;
        int state = 0; // of a digital port: 1 used by an output, 2 by an input
    };

    std::shared_ptr<const Circuit> circuit; // as read, never null; shared by every spec that holds the part
    bool holdsHierarchicalPin = false;
    std::vector<std::string> leftPins;  // in sheet order
    std::vector<std::string> rightPins; // in sheet order
    std::set<std::string> itemNames;
    // The circuits its hierarchical sheets show, by the names they give (a disabled sheet names none).
    std::set<std::string> shownCircuits;
    std::vector<PortUse> ports; // in the order of the item names, so that the last one decides a port used twice
};

// Assembles a project's spec from circuits and an interface description that have already been read. Holds
// nothing between calls. Everything is visited in name order (circuits by name, items by name), so the same files
// always give the same spec: the same top sheet, the same pin order and the same port states.
//
// The top sheet, the circuit a Build makes: never one that a hierarchical sheet of another circuit shows, nor one that
// holds a hierarchical pin (both are parts of another circuit). Of the circuits left, the first by name that is
// marked `is_main`, else the first by name; none when no circuit is left.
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

    // A circuit's part and the path that names it in the spec.
    struct PlacedPart {
        ResourcePath path;
        std::shared_ptr<const CircuitSpecPart> part;
    };

    virtual ~ProjectSpecFactory() = default;

    // The spec of a project from its circuits (each named by its path) and the interface description of
    // its last build (null when there is none).
    ProjectSpec build(const std::string& projectName, const std::string& projectUrl, std::vector<Circuit> circuits,
                      const ProjectInterface* interface) const;
    // The same spec from the circuits' parts: equal to `build` of the circuits the parts were made from.
    ProjectSpec assemble(const std::string& projectName, const std::string& projectUrl,
                         const std::vector<PlacedPart>& parts, const ProjectInterface* interface) const;
    // What the circuit adds to any spec; the part shares the circuit.
    CircuitSpecPart makePart(std::shared_ptr<const Circuit> circuit) const;
    // Why a spec has no top sheet, for the user; words that can follow "no circuit to build: ".
    static std::string whyNoTopSheet(const ProjectSpec& spec);
    // How the top sheet was taken where the files leave it open, for the user: several candidates marked `is_main`,
    // or none among several; empty where one candidate is marked, or there is only one (or none).
    static std::string howTopSheetWasTaken(const ProjectSpec& spec);

    // The unit's port counts, every port free.
    void initialisePorts(ProjectSpec& spec) const;
    // Stores the part's circuit and its sheet under the path's name and marks the ports its items use. The circuit is
    // shared when it carries the path already, else a copy carries it.
    void addPart(ProjectSpec& spec, const PlacedPart& placed) const;
    // Orders both pin lists and appends their names to the sheet's sides.
    void sortPins(CircuitSheet& sheet, std::vector<HierarchicalPinPreProcessor>& leftPins,
                  std::vector<HierarchicalPinPreProcessor>& rightPins) const;
};
