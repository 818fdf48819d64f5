#pragma once

#include "device/transport/BootableDevice.h"
#include "device/transport/DuplexStreamDevice.h"

// The type through which a unit's controller owns its transport.
class BootableDuplexStreamDevice : public BootableDevice, public DuplexStreamDevice {};
