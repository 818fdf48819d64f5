/*
 * Turns the build's public signals and a document's entries into table rows, and a flipped switch
 * into a save of the whole document. The rows are a copy of the entries, built on opening and
 * again whenever a refused save puts the entries back. Without a document there are neither rows
 * nor a saver.
 */
#include "tabs/config/LogSetupTabModel.h"

#include <utility>

#include "model/resources/LogSetup.h"
#include "tabs/config/SignalDocument.h"
#include "tabs/config/SignalDocumentSaves.h"

// The document is copied into the delegated call, not moved, because document.get() is read in the
// same argument list.
LogSetupTabModel::LogSetupTabModel(ResourceTabControllerBase& controller, std::shared_ptr<LogSetup> document)
    : LogSetupTabModel(controller, document, signal_document::projectSpecOf(controller, document.get())) {}

LogSetupTabModel::LogSetupTabModel(ResourceTabControllerBase& controller, std::shared_ptr<LogSetup> document,
                                   std::shared_ptr<const ProjectSpec> projectSpec)
    : document(std::move(document)), spec(std::move(projectSpec)) {
    if (!this->document) {
        return;
    }
    saves = std::make_unique<SignalDocumentSaves>(controller, this->document, this->document->signals,
                                                  [this] { readRows(); });
    readRows();
}

LogSetupTabModel::~LogSetupTabModel() = default;

void LogSetupTabModel::setTakenBack(std::function<void()> listener) {
    if (saves) {
        saves->setTakenBack(std::move(listener));
    }
}

void LogSetupTabModel::readRows() {
    tableRows.clear();
    for (const ProjectSignal& signal : signal_document::shownSignals(*spec, false)) {
        const auto entry = document->signals.find(signal.name);
        // A signal without an entry shows its default, and the next save of any row writes that
        // default into the document too.
        tableRows.push_back({signal.name, entry != document->signals.end() ? entry->second : signal.defaultValue});
    }
}

bool LogSetupTabModel::setLogged(std::size_t index, bool logged) {
    if (index >= tableRows.size() || !saves) {
        return false;
    }
    static const std::string on = "1";
    static const std::string off = "0";
    // Changed before the save: a refusal within the call rebuilds the rows, and a later assignment
    // would overwrite the restored value.
    tableRows[index].value = logged ? on : off;
    std::vector<std::pair<std::string, std::string>> shown;
    shown.reserve(tableRows.size());
    for (const LogSetupRow& row : tableRows) {
        shown.emplace_back(row.name, row.value);
    }
    // A refusal reads the rows again from the entries as the file holds them.
    return saves->save(shown);
}
