#include "device/Device.h"

Device::Device() = default;

Device::~Device() = default;
