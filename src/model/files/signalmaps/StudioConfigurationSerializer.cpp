#include "model/files/signalmaps/StudioConfigurationSerializer.h"

#include "model/files/signalmaps/SignalMapFile.h"
#include "model/resources/Configuration.h"

std::vector<char> StudioConfigurationSerializer::serialize(const Resource& resource) {
    return ostrel::signal_map_file::write(static_cast<const Configuration&>(resource).signals);
}

std::vector<char> StudioConfigurationSerializer::serialize() {
    return serialize(Configuration{});
}
