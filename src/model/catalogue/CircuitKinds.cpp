/*
 * Sizes the list to kindCount blank entries before the two fillers run, since they write at the
 * kinds' IDs.
 */
#include "model/catalogue/CircuitKinds.h"

#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/CircuitKindParts.h"

std::vector<DesignItemSpec> makeCircuitKinds() {
    std::vector<DesignItemSpec> kinds(CircuitItemsSpec::kindCount);
    circuit_kinds::addAnalogKinds(kinds);
    circuit_kinds::addDigitalAndConnectionKinds(kinds);
    return kinds;
}
