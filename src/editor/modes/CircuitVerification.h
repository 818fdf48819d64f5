#pragma once

#include <vector>

#include "compile/netlist/CircuitChecks.h"
#include "compile/netlist/NetlistFlattener.h"

class DesignGraphics;
struct ProjectSpec;

// Checks the circuit as drawn, uncommitted edits included, against the project's facts (the editor's spec, as
// fetched for the check): its pins left alone on their nets, a missing ground, or the one notice that the circuit is
// correct. A circuit that cannot be flattened gives one error naming why.
std::vector<ostrel_algo::CircuitMessage> verifyDrawnCircuit(DesignGraphics& graphics, const ProjectSpec& spec);
// The same, the items' pins fitted by `updateSpec` (from the readings of their sources the editor holds).
std::vector<ostrel_algo::CircuitMessage> verifyDrawnCircuit(DesignGraphics& graphics, const ProjectSpec& spec,
                                                            const ostrel_algo::ItemSpecUpdate& updateSpec);

// The message tile kind of a check's level: 2 for an error, 1 for a warning, 0 for a notice.
int tileTypeOfLevel(int level);
