#include "model/files/designs/StudioMonitorParser.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/NumberText.h"
#include "model/AlgoConfig.h"
#include "model/files/designs/DesignFile.h"
#include "model/files/yaml/YamlFile.h"
#include "model/resources/Monitor.h"
#include "model/signals/PlotHistoryBudget.h"

namespace {

void applyStoredSize(DesignItem& item) {
    DesignItemSpec& spec = item.spec;
    if (!spec.resizable) {
        return;
    }
    spec.setWidthWithinLimits(ostrel_algo::getDoubleConfig(item.attributes, "dim_x", spec.width));
    spec.setHeightWithinLimits(ostrel_algo::getDoubleConfig(item.attributes, "dim_y", spec.height));
}

// A time span is read as the plot reads it, from its leading number; one longer than a plot holds is refused, since
// the plot would keep far fewer seconds than the file says. A text without a number is left to the plot's default.
std::string checkTimeSpan(const DesignItem& item, const std::string& key, const std::string& value) {
    const std::vector<ItemFieldSpec>& fields = item.spec.fieldSpecs;
    if (std::none_of(fields.begin(), fields.end(),
                     [&](const ItemFieldSpec& field) { return field.key == key && field.type == "TimeSpan"; })) {
        return {};
    }
    char* end = nullptr;
    const double seconds = ostrel::number_text::cStrtod(value.c_str(), &end);
    if (end == value.c_str() || seconds <= ostrel::plot_history::kMaxTimeSpan) {
        return {};
    }
    return "which a plot cannot hold: a time span is at most " + ostrel::plot_history::maxTimeSpanText();
}

} // namespace

std::unique_ptr<Resource> StudioMonitorParser::readDocument(std::istream& stream, std::string* refusal) {
    const std::optional<YAML::Node> document = ostrel::yaml_file::load(stream, refusal);
    if (!document) {
        return nullptr;
    }
    const YAML::Node topLevel = ostrel::design_file::topLevelOf(*document);
    auto monitor = std::make_unique<Monitor>();
    ostrel::design_file::readItems(
        topLevel, *monitor, [this](const std::string& typeName) { return factory->createItem(typeName); },
        applyStoredSize, checkTimeSpan);
    return monitor;
}
