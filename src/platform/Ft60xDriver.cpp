/*
 * Extracts a bridge entry's serial number and supplies the simulated bus as the default driver.
 */
#include "platform/Ft60xDriver.h"

#include "platform/SimulatedBus.h"

#include <cstring>

namespace ostrel::platform {

std::string bridgeSerialNumber(const BridgeInfo& info) {
    const char* text = info.serialNumber;
    const std::size_t size = sizeof(info.serialNumber);
    // Null when all 16 bytes are used; the whole field is then taken.
    const void* end = std::memchr(text, '\0', size);
    return std::string(text, end == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(end) - text));
}

Ft60xDriver& defaultFt60xDriver() {
    return SimulatedBus::defaultBus();
}

} // namespace ostrel::platform
