#include "model/files/signalmaps/StudioConfigurationParser.h"

#include "model/files/signalmaps/SignalMapFile.h"
#include "model/resources/Configuration.h"

std::unique_ptr<Resource> StudioConfigurationParser::readDocument(std::istream& stream, std::string* refusal) {
    std::optional<ostrel::signal_map_file::SignalMap> signals = ostrel::signal_map_file::read(stream, refusal);
    if (!signals) {
        return nullptr;
    }
    auto document = std::make_unique<Configuration>();
    document->signals = std::move(*signals);
    return document;
}
