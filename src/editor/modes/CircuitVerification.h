#pragma once

#include <vector>

#include "compile/CircuitChecks.h"

class DesignEditorBase;
class DesignGraphics;

// Checks the circuit as drawn, uncommitted edits included, against fresh project facts: its pins left alone on
// their nets, a missing ground, or the one notice that the circuit is correct. A circuit that cannot be flattened
// gives one error naming why.
std::vector<ostrel_algo::CircuitMessage> verifyDrawnCircuit(DesignGraphics& graphics, DesignEditorBase& editor);

// The message tile kind of a check's level: 2 for an error, 1 for a warning, 0 for a notice.
int tileTypeOfLevel(int level);
