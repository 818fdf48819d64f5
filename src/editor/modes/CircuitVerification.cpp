/*
 * Checks a drawn circuit by copying its items into a temporary circuit, flattening that into a
 * netlist and running the circuit checks on the result. The shorter overload supplies a way to
 * update item specs from a local catalogue and factory, and the other overload does the work. An
 * exception while flattening or checking becomes a single error message instead of reaching the
 * caller.
 */
#include "editor/modes/CircuitVerification.h"

#include <exception>
#include <map>
#include <memory>
#include <string>

#include "compile/netlist/NetlistFlattener.h"
#include "core/SystemErrorText.h"
#include "editor/DesignGraphics.h"
#include "model/ProjectSpec.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/resources/Circuit.h"

std::vector<ostrel_algo::CircuitMessage> verifyDrawnCircuit(DesignGraphics& graphics, const ProjectSpec& spec) {
    const CircuitItemsSpec catalogue;
    const CircuitItemFactory factory(&catalogue);
    // The lambda refers to the local factory, which holds the address of the local catalogue, so
    // it must not be kept beyond this call.
    return verifyDrawnCircuit(graphics, spec, [&factory](DesignItem& item, const ProjectSpec& project) {
        factory.updateItemSpec(item, project);
    });
}

std::vector<ostrel_algo::CircuitMessage> verifyDrawnCircuit(DesignGraphics& graphics, const ProjectSpec& spec,
                                                            const ostrel_algo::ItemSpecUpdate& updateSpec) {
    std::unique_ptr<Design> drawn = graphics.getDesign();
    Circuit circuit;
    circuit.items = drawn->items;
    std::map<std::string, ostrel_algo::IntermediateNetlist> solved;
    try {
        const ostrel_algo::IntermediateNetlist netlist =
            ostrel_algo::getProjectNetlist(circuit, spec, solved, updateSpec);
        return ostrel_algo::checkCircuit(netlist);
    } catch (const std::exception& error) {
        // A sheet that shows itself, or a block whose pins cannot be read: the user must learn why nothing was
        // checked.
        return {{ostrel_algo::CircuitMessage::ERROR,
                 std::string("The circuit could not be checked: ") + ostrel::system_error_text::textOf(error)}};
    }
}

// The two scales run in opposite directions: level 0 gives 2, level 1 gives 1, and any other
// value, negative ones included, gives 0.
int tileTypeOfLevel(int level) {
    switch (level) {
    case 0:
        return 2;
    case 1:
        return 1;
    default:
        return 0;
    }
}
