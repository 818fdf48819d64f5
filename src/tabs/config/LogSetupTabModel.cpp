#include "tabs/config/LogSetupTabModel.h"

#include <utility>

#include "model/resources/LogSetup.h"
#include "tabs/config/SignalDocument.h"

LogSetupTabModel::LogSetupTabModel(ResourceTabControllerBase& controller, std::shared_ptr<LogSetup> document)
    : LogSetupTabModel(controller, document, signal_document::projectSpecOf(controller, document.get())) {}

LogSetupTabModel::LogSetupTabModel(ResourceTabControllerBase& controller, std::shared_ptr<LogSetup> document,
                                   std::shared_ptr<const ProjectSpec> projectSpec)
    : controller(controller), document(std::move(document)), spec(std::move(projectSpec)) {
    if (!this->document) {
        return;
    }
    for (const ProjectSignal& signal : signal_document::shownSignals(*spec, false)) {
        const auto entry = this->document->signals.find(signal.name);
        tableRows.push_back(
            {signal.name, entry != this->document->signals.end() ? entry->second : signal.defaultValue});
    }
}

bool LogSetupTabModel::setLogged(std::size_t index, bool logged) {
    if (index >= tableRows.size()) {
        return false;
    }
    static const std::string on = "1";
    static const std::string off = "0";
    std::string before = tableRows[index].value;
    tableRows[index].value = logged ? on : off;
    std::vector<std::pair<std::string, std::string>> shown;
    shown.reserve(tableRows.size());
    for (const LogSetupRow& row : tableRows) {
        shown.emplace_back(row.name, row.value);
    }
    if (!signal_document::saveShown(controller, document, document->signals, shown)) {
        tableRows[index].value = std::move(before);
        return false;
    }
    return true;
}
