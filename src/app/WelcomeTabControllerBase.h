#pragma once

// The contract lives with the other user-interface contracts.
#include "ui/WelcomeTabControllerBase.h"
