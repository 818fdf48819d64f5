/*
 * Reads the entries of "translators" into a ProjectInterface, keyed by signal name. Conversion
 * errors leave through exceptions, so a partly filled interface is never returned.
 */
#include "model/files/build/ProjectInterfaceParser.h"

#include <yaml-cpp/yaml.h>

#include "model/files/yaml/YamlFile.h"
#include "model/resources/ProjectInterface.h"

namespace {

ProjectSignal readSignal(const YAML::Node& entry) {
    namespace yf = ostrel::yaml_file;
    ProjectSignal signal;
    signal.name = yf::toName(entry["name"], "signal name");
    signal.type = yf::toText(entry["type"]);
    // The prefix sets the base: "0x10" gives 16, "010" gives 8.
    signal.address = yf::toInt(entry["address"]);
    signal.defaultValue = yf::toText(entry["default_value"]);
    signal.writable = yf::toBool(entry["w"]);
    signal.isPublic = yf::toBool(entry["public"]);
    return signal;
}

} // namespace

DocumentRead ProjectInterfaceParser::readStream(std::istream& stream, std::uint64_t /*size*/) {
    const std::optional<YAML::Node> tree = ostrel::yaml_file::load(stream);
    if (!tree) {
        return nullptr;
    }
    auto document = std::make_unique<ProjectInterface>();
    const YAML::Node& root = *tree;
    // An empty file is a valid interface without signals, unlike a failed load, which gives null.
    if (root.IsNull()) {
        return document;
    }
    // A plain-scalar top level raises the library's bad-subscript error here.
    const YAML::Node translators = root["translators"];
    if (!translators.IsDefined() || translators.IsNull() || translators.IsScalar()) {
        return document;
    }
    for (const auto& entry : translators) {
        ProjectSignal signal = readSignal(entry);
        // Copied because the name is needed twice, as the map's key and inside the signal; moving
        // it out of the signal would leave that one without its name.
        std::string name = signal.name;
        document->signals.try_emplace(std::move(name), std::move(signal));
    }
    return document;
}
