#include "model/files/designs/StudioMonitorSerializer.h"

#include <string>

#include "model/files/designs/DesignFile.h"
#include "model/resources/Monitor.h"

std::vector<char> StudioMonitorSerializer::serialize(const Resource& resource) {
    const auto& monitor = static_cast<const Monitor&>(resource);
    // What the YAML emitter writes for this mapping; the items raise before anything is returned.
    std::string text;
    ostrel::design_file::appendItems(text, monitor);
    return std::vector<char>(text.begin(), text.end());
}

std::vector<char> StudioMonitorSerializer::serialize() {
    return serialize(Monitor());
}
