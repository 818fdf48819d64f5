/*
 * Turns a project's circuits into one spec in two stages: makePart works out what a single circuit
 * contributes, and assemble merges such parts by circuit name. The build method runs both stages
 * in a row, while a caller that has kept parts can go straight to assemble. Within assemble the
 * top sheet is chosen from all the parts together, then the port tables are reset, and then each
 * part is added; addPart relies on that reset. The texts about the top sheet are worded afterwards
 * from the finished spec alone.
 */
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
const char* const HIERARCHICAL_SHEET = "HierarchicalSheet";

// The port an item names in its "Port" attribute, when it lies in [0, count); -1 otherwise. The number is
// truncated toward zero, so 2.9 is port 2.
int portOf(const DesignItem& item, int count) {
    // The default of -1.0 lies outside the accepted range, so an absent or unreadable port takes
    // the same way out as one out of range.
    const double value = ostrel_algo::getDoubleConfig(item.attributes, "Port", -1.0);
    // Checked before the conversion: a NaN or a huge number has no int.
    if (!(value > -1.0 && value < static_cast<double>(count))) {
        return -1;
    }
    // With a count of 8, the text "7.9" gives port 7, while "8" has already been turned away
    // above.
    return static_cast<int>(value);
}

// An item without a "Name" gives an empty string, which makePart puts among the item names like
// any other.
std::string nameOf(const DesignItem& item) {
    const auto found = item.attributes.find("Name");
    return found == item.attributes.end() ? std::string() : found->second;
}

// One such pin is enough to rule the circuit out as the top sheet. The answer is kept in the part,
// so assembling a spec need not go through the items again.
bool holdsHierarchicalPin(const Circuit& circuit) {
    return std::any_of(circuit.items.begin(), circuit.items.end(),
                       [](const auto& entry) { return entry.second.spec.typeName == HIERARCHICAL_PIN; });
}

// The items in the order of their keys, so that the item that decides a port used twice is always the same one.
std::vector<const DesignItem*> itemsByName(const Circuit& circuit) {
    // Sorts pointers to keys and items instead of copying the items. The result points into the
    // circuit, so it may be used only while the circuit is alive and its items are unchanged.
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
    // A NaN compares false with every number, which would violate the strict weak ordering
    // std::sort requires. As infinity it ties with another NaN, and the next key decides.
    return std::isnan(coordinate) ? std::numeric_limits<double>::infinity() : coordinate;
}

void orderPins(std::vector<ProjectSpecFactory::HierarchicalPinPreProcessor>& pins) {
    std::sort(pins.begin(), pins.end(), [](const auto& a, const auto& b) {
        // A pin at y = 0, x = 50 comes before one at y = 10, x = 0, because x counts only when y
        // is equal. Pins that tie on all three keys share a name, and only names are taken from
        // the sorted list, so an unstable sort is enough. std::cref spares a copy of both names at
        // each comparison.
        return std::make_tuple(sortKey(a.y), sortKey(a.x), std::cref(a.name)) <
               std::make_tuple(sortKey(b.y), sortKey(b.x), std::cref(b.name));
    });
}

// The circuits that may be the top, of parts in name order (see ProjectSpecFactory).
std::vector<const ProjectSpecFactory::PlacedPart*>
topCandidatesOf(const std::vector<const ProjectSpecFactory::PlacedPart*>& byName) {
    // The shown names must be complete before a candidate is accepted: if B shows A, a single pass
    // in name order would accept A before it reached B. Two circuits that show each other are both
    // left out.
    std::set<std::string> shown;
    for (const ProjectSpecFactory::PlacedPart* placed : byName) {
        const std::string name = placed->path.getName();
        for (const std::string& circuit : placed->part->shownCircuits) {
            // A sheet showing its own circuit is a fault the build names; it does not make the circuit a part.
            if (circuit != name) {
                // A name that belongs to no circuit of the project does no harm here, as it
                // matches no part in the second pass.
                shown.insert(circuit);
            }
        }
    }
    std::vector<const ProjectSpecFactory::PlacedPart*> candidates;
    for (const ProjectSpecFactory::PlacedPart* placed : byName) {
        if (!placed->part->holdsHierarchicalPin && shown.count(placed->path.getName()) == 0) {
            candidates.push_back(placed);
        }
    }
    return candidates;
}

// The circuit a Build makes among the candidates, in name order (see ProjectSpecFactory).
std::string topSheetOf(const std::vector<const ProjectSpecFactory::PlacedPart*>& candidates) {
    // The mark counts among candidates only: a circuit marked `is_main` that another circuit shows
    // is not in this list and cannot become the top sheet.
    for (const ProjectSpecFactory::PlacedPart* placed : candidates) {
        if (placed->part->circuit->is_main) {
            return placed->path.getName();
        }
    }
    return candidates.empty() ? std::string() : candidates.front()->path.getName();
}

// "a", "a and b", "a, b and c"; past `shown` names, the rest are counted: "a, b and 3 others".
std::string namesText(const std::vector<std::string>& names, std::size_t shown = 5) {
    std::string text;
    // One name more than `shown` is still written out, so the count below is at least 2 and the
    // plural "others" fits. With the default of 5, six names are all listed, and seven give five
    // names "and 2 others".
    const std::size_t listed = names.size() > shown + 1 ? shown : names.size();
    for (std::size_t i = 0; i < listed; ++i) {
        // Compared with the full count, not with `listed`: a list cut short gets no "and" before
        // its last written name, since the count of the others brings its own.
        const bool last = i + 1 == names.size();
        text += (i == 0 ? "" : last ? " and " : ", ") + names[i];
    }
    if (listed < names.size()) {
        text += " and " + std::to_string(names.size() - listed) + " others";
    }
    return text;
}

} // namespace

ProjectSpec ProjectSpecFactory::build(const std::string& projectName, const std::string& projectUrl,
                                      std::vector<Circuit> circuits, const ProjectInterface* interface) const {
    std::vector<PlacedPart> parts;
    parts.reserve(circuits.size());
    for (Circuit& circuit : circuits) {
        // Copied before the next line moves the circuit away, path included. The circuit in the
        // part then carries this same path, so addPart can share it without making a copy.
        ResourcePath path = circuit.path;
        auto shared = std::make_shared<const Circuit>(std::move(circuit));
        parts.push_back({std::move(path), std::make_shared<const CircuitSpecPart>(makePart(std::move(shared)))});
    }
    return assemble(projectName, projectUrl, parts, interface);
}

ProjectSpec ProjectSpecFactory::assemble(const std::string& projectName, const std::string& projectUrl,
                                         const std::vector<PlacedPart>& parts,
                                         const ProjectInterface* interface) const {
    ProjectSpec spec;
    if (interface != nullptr) {
        spec.interface = *interface;
    }
    spec.projectUrl = projectUrl;
    spec.projectName = projectName;

    std::vector<const PlacedPart*> byName;
    byName.reserve(parts.size());
    for (const PlacedPart& placed : parts) {
        // Entries without a part are dropped here; everything after this loop, addPart included,
        // dereferences the part unchecked.
        if (placed.part) {
            byName.push_back(&placed);
        }
    }
    // Stable, so circuits of the same name keep the caller's order. The last of them ends up in
    // the spec's maps, though the ports of all of them are marked.
    std::stable_sort(byName.begin(), byName.end(),
                     [](const PlacedPart* a, const PlacedPart* b) { return a->path.getName() < b->path.getName(); });

    const std::vector<const PlacedPart*> candidates = topCandidatesOf(byName);
    spec.topSheet = topSheetOf(candidates);
    for (const PlacedPart* placed : candidates) {
        spec.topCandidates.push_back(placed->path.getName());
    }
    // Has to come before the parts are added: addPart ignores a port beyond the end of its table,
    // so with the tables still empty it would mark none.
    initialisePorts(spec);
    // Name order also settles a digital port that two circuits use: if A drives port 3 as an
    // output and B reads it as an input, B comes later and the state is 2.
    for (const PlacedPart* placed : byName) {
        addPart(spec, *placed);
    }
    return spec;
}

void ProjectSpecFactory::initialisePorts(ProjectSpec& spec) const {
    // assign replaces old content as well as setting the size, so a spec that has been used before
    // loses its port marks.
    spec.digitalPortStates.assign(DIGITAL_PORT_COUNT, 0);
    spec.analogInputsUsed.assign(ANALOG_INPUT_COUNT, false);
    spec.analogOutputsUsed.assign(ANALOG_OUTPUT_COUNT, false);
    spec.digitalPortCount = DIGITAL_PORT_COUNT;
    spec.analogOutputCount = ANALOG_OUTPUT_COUNT;
    spec.analogInputCount = ANALOG_INPUT_COUNT;
}

CircuitSpecPart ProjectSpecFactory::makePart(std::shared_ptr<const Circuit> shared) const {
    using Kind = CircuitSpecPart::PortUse::Kind;
    // A null circuit is treated as an empty one, which keeps the rule that a part's circuit is
    // never null.
    if (!shared) {
        shared = std::make_shared<const Circuit>();
    }
    const Circuit& circuit = *shared;
    CircuitSpecPart part;
    part.holdsHierarchicalPin = holdsHierarchicalPin(circuit);
    // Only a carrier for the two pin lists that sortPins fills; its name stays empty, and addPart
    // makes the sheet that goes into the spec.
    CircuitSheet sheet;
    std::vector<HierarchicalPinPreProcessor> leftPins;
    std::vector<HierarchicalPinPreProcessor> rightPins;
    for (const DesignItem* item : itemsByName(circuit)) {
        const std::string& type = item->spec.typeName;
        part.itemNames.insert(nameOf(*item));
        if (type == "DigitalInput" || type == "DigitalOutput") {
            if (const int port = portOf(*item, DIGITAL_PORT_COUNT); port >= 0) {
                part.ports.push_back({Kind::Digital, port, type == "DigitalInput" ? 2 : 1});
            }
        } else if (type == "AnalogInput") {
            if (const int port = portOf(*item, ANALOG_INPUT_COUNT); port >= 0) {
                part.ports.push_back({Kind::AnalogInput, port, 1});
            }
        } else if (type == "AnalogOutput") {
            if (const int port = portOf(*item, ANALOG_OUTPUT_COUNT); port >= 0) {
                part.ports.push_back({Kind::AnalogOutput, port, 1});
            }
        } else if (type == HIERARCHICAL_SHEET) {
            // A sheet item that lacks the attribute, or has it empty, shows no circuit and adds
            // nothing.
            if (const auto shown = item->attributes.find(HIERARCHICAL_SHEET);
                shown != item->attributes.end() && !shown->second.empty()) {
                part.shownCircuits.insert(shown->second);
            }
        } else if (type == HIERARCHICAL_PIN) {
            HierarchicalPinPreProcessor pin{nameOf(*item), item->x, item->y};
            // The comparison has no tolerance: an orientation with a real part of 0.9999 puts the
            // pin on the right side.
            const bool facesRight = item->orientation.real() == 1.0 && item->orientation.imag() == 0.0;
            (facesRight ? leftPins : rightPins).push_back(std::move(pin));
        }
    }
    sortPins(sheet, leftPins, rightPins);
    part.leftPins = std::move(sheet.leftPins);
    part.rightPins = std::move(sheet.rightPins);
    // Moved only now because `circuit` and the item pointers above refer to the object it owns.
    // The move hands over ownership and leaves the circuit where it is.
    part.circuit = std::move(shared);
    return part;
}

void ProjectSpecFactory::addPart(ProjectSpec& spec, const PlacedPart& placed) const {
    using Kind = CircuitSpecPart::PortUse::Kind;
    const CircuitSpecPart& part = *placed.part;
    const std::string name = placed.path.getName();
    for (const CircuitSpecPart::PortUse& use : part.ports) {
        // A negative port would become a huge value in this conversion and fail the bounds checks
        // below.
        const auto port = static_cast<std::size_t>(use.port);
        switch (use.kind) {
        case Kind::Digital:
            if (port < spec.digitalPortStates.size()) {
                spec.digitalPortStates[port] = use.state;
            }
            break;
        case Kind::AnalogInput:
            if (port < spec.analogInputsUsed.size()) {
                spec.analogInputsUsed[port] = true;
            }
            break;
        case Kind::AnalogOutput:
            if (port < spec.analogOutputsUsed.size()) {
                spec.analogOutputsUsed[port] = true;
            }
            break;
        }
    }

    CircuitSheet sheet;
    sheet.name = name;
    sheet.leftPins = part.leftPins;
    sheet.rightPins = part.rightPins;
    sheet.itemNames = part.itemNames;
    spec.sheets.insert_or_assign(name, std::move(sheet));
    if (part.shownCircuits.empty()) {
        // A part of the same name added earlier may have left an entry, which would no longer
        // match the circuit that replaces it.
        spec.shownCircuits.erase(name);
    } else {
        spec.shownCircuits.insert_or_assign(name, part.shownCircuits);
    }
    const ResourcePath& held = part.circuit->path;
    // The circuit can be shared only if its own path is the one the spec names it by, in all three
    // pieces.
    if (held.segments == placed.path.segments && held.root == placed.path.root &&
        held.extension == placed.path.extension) {
        spec.circuits.insert_or_assign(name, part.circuit);
        return;
    }
    // The shared circuit may belong to other specs too, so the new path goes into a copy and the
    // original stays as it was.
    auto named = std::make_shared<Circuit>(*part.circuit);
    named->path = placed.path;
    spec.circuits.insert_or_assign(name, std::move(named));
}

// Does not check that the top sheet is missing, so ask only when it is. With circuits present,
// having no candidate means that each one failed one of the two tests in topCandidatesOf.
std::string ProjectSpecFactory::whyNoTopSheet(const ProjectSpec& spec) {
    if (spec.circuits.empty()) {
        return "the project has no circuit.";
    }
    return "each circuit of the project holds a hierarchical pin or is shown by a hierarchical sheet of another "
           "circuit.";
}

std::string ProjectSpecFactory::howTopSheetWasTaken(const ProjectSpec& spec) {
    if (spec.topCandidates.size() < 2) {
        return {}; // the only one there is, or none
    }
    // Collects the marked candidates again, in name order, so the texts below agree with the
    // choice topSheetOf made.
    std::vector<std::string> marked;
    for (const std::string& name : spec.topCandidates) {
        if (const auto found = spec.circuits.find(name); found != spec.circuits.end() && found->second->is_main) {
            marked.push_back(name);
        }
    }
    if (marked.empty()) {
        return "No circuit is marked as the main circuit: a Build makes " + spec.topSheet + ", the first by name of " +
               namesText(spec.topCandidates) + ".";
    }
    if (marked.size() > 1) {
        return "Several circuits are marked as the main circuit (" + namesText(marked) + "): a Build makes " +
               spec.topSheet + ", the first of them by name.";
    }
    // Exactly one candidate is marked, so the files settle the choice and there is nothing to
    // tell.
    return {};
}

// Reorders the caller's lists in place and appends to the sheet without clearing it, so a second
// call on the same sheet would list its pins twice.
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
