#pragma once

#include <functional>

#include "editor/EditorEvents.h"

// How a tab's tool bar and component library ask the tab's editor for a mode: the tab hands them a function that
// passes the state on to its editor.
using EditorStateRequest = std::function<void(EditorState)>;
