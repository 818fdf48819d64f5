#pragma once

#include <vector>

#include "model/items/DesignItemSpec.h"

// The entries of the circuit item catalogue, entry n being the kind whose CircuitItemsSpec::ID is n.
std::vector<DesignItemSpec> makeCircuitKinds();
