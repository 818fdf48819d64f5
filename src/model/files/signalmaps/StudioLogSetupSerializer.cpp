#include "model/files/signalmaps/StudioLogSetupSerializer.h"

#include "model/files/signalmaps/SignalMapFile.h"
#include "model/resources/LogSetup.h"

std::vector<char> StudioLogSetupSerializer::serialize(const Resource& resource) {
    return ostrel::signal_map_file::write(static_cast<const LogSetup&>(resource).signals);
}

std::vector<char> StudioLogSetupSerializer::serialize() {
    return serialize(LogSetup{});
}
