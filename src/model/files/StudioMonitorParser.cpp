/*
 * Turns a YAML stream into a Monitor: the loaded tree is narrowed to its top level, from which
 * readItems fills the monitor, calling back for each item's creation by type name and for its
 * stored size.
 */
#include "model/files/StudioMonitorParser.h"

#include <optional>
#include <string>

#include "model/AlgoConfig.h"
#include "model/files/DesignFile.h"
#include "model/files/YamlFile.h"
#include "model/resources/Monitor.h"

namespace {

void applyStoredSize(DesignItem& item) {
    // A reference, so the limits checked and the size set are those of the item itself.
    DesignItemSpec& spec = item.spec;
    if (!spec.resizable) {
        return;
    }
    spec.setWidthWithinLimits(ostrel_algo::getDoubleConfig(item.attributes, "dim_x", spec.width));
    spec.setHeightWithinLimits(ostrel_algo::getDoubleConfig(item.attributes, "dim_y", spec.height));
}

} // namespace

std::unique_ptr<Resource> StudioMonitorParser::readDocument(std::ifstream& stream, std::string* refusal) {
    const std::optional<YAML::Node> document = ostrel::yaml_file::load(stream, refusal);
    // An empty stream passes this check, since it loads as a null tree.
    if (!document) {
        return nullptr;
    }
    const YAML::Node topLevel = ostrel::design_file::topLevelOf(*document);
    auto monitor = std::make_unique<Monitor>();
    ostrel::design_file::readItems(
        topLevel, *monitor, [this](const std::string& typeName) { return factory->createItem(typeName); },
        applyStoredSize);
    return monitor;
}
