#include "project/Workspace.h"

Workspace::Workspace() = default;

Workspace::~Workspace() = default;
