#pragma once

#include "editor/EditorEvents.h"

class QKeyEvent;

// The editor's KeyEvent for a toolkit key event: press or release, the key's code (0 for keys without one, the
// keypad's Enter among them) and the Shift, Control, Alt and Meta bits. Auto-repeated presses and releases are
// translated like any other.
KeyEvent translateQKeyEvent(const QKeyEvent* event);
